#pragma once
// Message boxes that never block where no one can answer them: with PELLOVAR_MESSAGEBOX=log,
// or without a display, the box's caption and text go to stderr and to the log sink, and the
// box answers with its default button (the first).
namespace platform {

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxIcon { Information, Warning, Error };
enum class MessageBoxAnswer { Ok = 1, Cancel = 2 };

// Where unanswered boxes are logged besides stderr; the shell points it at its error log.
using MessageBoxLogSink = void (*)(const char* caption, const char* text);
void SetMessageBoxLogSink(MessageBoxLogSink sink);

// Whether boxes are shown to a person (false: logged and answered with the default).
bool MessageBoxesShown();

MessageBoxAnswer ShowMessageBox(const char* caption, const char* text, MessageBoxButtons buttons,
                                MessageBoxIcon icon);

}  // namespace platform
