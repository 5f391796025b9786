#pragma once
// The shell's error codes and the texts its error box shows for them.
#include <cstdint>
#include <string>

inline constexpr int32_t kShellErrOutOfMemory = int32_t(0x8007000Eu);
inline constexpr int32_t kShellErrNoDirect3D = int32_t(0x82000001u);
inline constexpr int32_t kShellErrNoCompatibleDevices = int32_t(0x82000003u);
inline constexpr int32_t kShellErrNoWindowableDevices = int32_t(0x82000004u);
inline constexpr int32_t kShellErrNoHardwareDevice = int32_t(0x82000005u);
inline constexpr int32_t kShellErrHalNotCompatible = int32_t(0x82000006u);
inline constexpr int32_t kShellErrNoWindowedHal = int32_t(0x82000007u);
inline constexpr int32_t kShellErrNoDesktopHal = int32_t(0x82000008u);
inline constexpr int32_t kShellErrNoHalThisMode = int32_t(0x82000009u);
inline constexpr int32_t kShellErrNonZeroRefCount = int32_t(0x8200000Au);
inline constexpr int32_t kShellErrResetFailed = int32_t(0x8200000Cu);
inline constexpr int32_t kShellErrNullRefDevice = int32_t(0x8200000Du);
inline constexpr int32_t kShellErrOutOfVideoMemory = int32_t(0x8876017Cu);
inline constexpr int32_t kShellErrFail = int32_t(0x80004005u);

enum class ErrorBoxKind { Warning = 0, Exit = 1, SwitchToReference = 2 };

// The code's text alone.
const char* ErrorBoxCodeText(int32_t code);
// The whole message of the box: the code's text and what the kind appends.
std::string ErrorBoxMessage(int32_t code, ErrorBoxKind kind);

// Shows the box (caption: the window title) and returns the code. Unanswerable boxes are also
// logged (see platform/message_box.h).
int32_t ShowErrorMessageBox(const char* caption, int32_t code, ErrorBoxKind kind);

// Points unanswerable message boxes at the error log.
void InstallMessageBoxLog();
