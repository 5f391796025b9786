#include "platform/display_loss.h"

#include <unistd.h>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include <cstring>

namespace platform {
namespace {

DisplayLostHandler g_display_lost = nullptr;

// Xlib's own handler ends the process with exit(), which would run the destructors of objects
// that still hold the dead connection: the process ends at once instead.
int OnDisplayLost(Display* display) {
    if (g_display_lost) g_display_lost(display ? DisplayString(display) : "");
    _exit(1);
}

}  // namespace

void SetDisplayLostHandler(DisplayLostHandler handler) { g_display_lost = handler; }

void WatchDisplayLoss() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(OnDisplayLost);
}

}  // namespace platform
