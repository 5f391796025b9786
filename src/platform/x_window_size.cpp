/*
 * Reads the window's size from the X server through SDL's window-manager info, returning false off
 * X or when the query fails.
 */
#include "platform/x_window_size.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {

bool XWindowSize(SDL_Window* window, uint32_t* width, uint32_t* height) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in before it is called.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    *width = uint32_t(attributes.width);
    *height = uint32_t(attributes.height);
    return true;
}

}  // namespace platform
