#include "platform/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/message_box_x11.h"

namespace platform {
namespace {

MessageBoxLogSink g_sink = nullptr;

MessageBoxAnswer Unanswered(const char* caption, const char* text) {
    std::fprintf(stderr, "[message box] %s: %s\n", caption, text);
    if (g_sink) g_sink(caption, text);
    return MessageBoxAnswer::Ok;
}

}  // namespace

void SetMessageBoxLogSink(MessageBoxLogSink sink) { g_sink = sink; }

bool MessageBoxesShown() {
    const char* mode = std::getenv("PELLOVAR_MESSAGEBOX");
    if (mode && std::strcmp(mode, "log") == 0) return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

MessageBoxAnswer ShowMessageBox(const char* caption, const char* text, MessageBoxButtons buttons,
                                MessageBoxIcon icon) {
    if (!caption) caption = "";
    if (!text) text = "";
    if (!MessageBoxesShown()) return Unanswered(caption, text);

    // SDL's own box runs its loop in a child process of its own, deaf to the quit signals, and
    // takes its colours for a true-colour screen; the box of the game's own knows both.
    XMessageBoxRequest request{caption, text, {"OK"}, 0};
    if (buttons == MessageBoxButtons::OkCancel) request.buttons.push_back("Cancel"), request.escape_button = 1;
    const int chosen = ShowXMessageBox(request);
    if (chosen >= 0) return chosen == 0 ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;

    SDL_MessageBoxButtonData data[2] = {};
    int count = 1;
    data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(MessageBoxAnswer::Ok), "OK"};
    if (buttons == MessageBoxButtons::OkCancel) {
        data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(MessageBoxAnswer::Cancel), "Cancel"};
        count = 2;
    } else {
        data[0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData box = {};
    box.flags = icon == MessageBoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                : icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    box.title = caption;
    box.message = text;
    box.numbuttons = count;
    box.buttons = data;
    int answer = 0;
    if (SDL_ShowMessageBox(&box, &answer) != 0) return Unanswered(caption, text);
    // Closing the box without a button counts as its escape button.
    if (answer < 0) answer = count == 2 ? int(MessageBoxAnswer::Cancel) : int(MessageBoxAnswer::Ok);
    return MessageBoxAnswer(answer);
}

}  // namespace platform
