// The window's switch to full screen, asked for and then watched over the frames that follow.
#include <SDL2/SDL.h>

#include "platform/display_system.h"
#include "platform/window.h"
#include "platform/x_window_size.h"

namespace platform {
namespace {

// How long BeginFullscreen waits for the window: a window manager that answers at once is seen
// in the same frame, and no frame waits longer on the display.
constexpr uint64_t kGlanceMs = 20;
// How long a window manager is given to make the window full screen.
constexpr uint64_t kPatienceMs = 1000;

int DisplayOf(SDL_Window* window) {
    const int index = SDL_GetWindowDisplayIndex(window);
    return index < 0 ? 0 : index;
}

}  // namespace

Window::DisplayState Window::CurrentDisplayState() const {
    DisplayState state;
    state.index = DisplayOf(window_);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(state.index, &bounds) == 0) {
        state.x = bounds.x;
        state.y = bounds.y;
        state.width = bounds.w;
        state.height = bounds.h;
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(state.index, &desktop) == 0) {
        state.desktop_width = desktop.w;
        state.desktop_height = desktop.h;
        state.desktop_refresh = desktop.refresh_rate;
        state.desktop_format = desktop.format;
    }
    state.mode_count = SDL_GetNumDisplayModes(state.index);
    return state;
}

bool Window::IsAtSize(uint32_t width, uint32_t height) const {
    uint32_t w = 0, h = 0;
    if (!XWindowSize(window_, &w, &h)) GetClientSize(&w, &h);
    return w == width && h == height;
}

Window::FullscreenSwitch Window::BeginFullscreen(const ScreenMode& mode) {
    fullscreen_pending_ = false;
    if (refused_ && CurrentDisplayState() == refused_display_) return FullscreenSwitch::Refused;
    const int display = DisplayOf(window_);
    SDL_DisplayMode chosen{};
    bool found = false;
    // An exact size first (the format as close as the display has it), else SDL's closest.
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n && !found; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        if (uint32_t(m.w) == mode.width && uint32_t(m.h) == mode.height &&
            (mode.format == Format::Unknown || FormatFromSdl(m.format) == mode.format)) {
            chosen = m;
            found = true;
        }
    }
    if (!found) {
        SDL_DisplayMode want{};
        want.w = int(mode.width);
        want.h = int(mode.height);
        want.refresh_rate = int(mode.refresh_rate);
        found = SDL_GetClosestDisplayMode(display, &want, &chosen) != nullptr;
    }
    if (!found) return FullscreenSwitch::Refused;
    bounds_before_fullscreen_ = Bounds();
    if (SDL_SetWindowDisplayMode(window_, &chosen) != 0) return FullscreenSwitch::Refused;
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) return FullscreenSwitch::Refused;
    fullscreen_pending_ = true;
    fullscreen_asked_ms_ = SDL_GetTicks64();
    fullscreen_width_ = mode.width;
    fullscreen_height_ = mode.height;
    for (;;) {
        const FullscreenSwitch now = PollFullscreen();
        if (now != FullscreenSwitch::Pending || SDL_GetTicks64() >= fullscreen_asked_ms_ + kGlanceMs) return now;
        SDL_Delay(5);
    }
}

Window::FullscreenSwitch Window::PollFullscreen() {
    if (!fullscreen_pending_) return IsFullscreen() ? FullscreenSwitch::Entered : FullscreenSwitch::Refused;
    if (IsAtSize(fullscreen_width_, fullscreen_height_)) {
        fullscreen_pending_ = false;
        return FullscreenSwitch::Entered;
    }
    if (SDL_GetTicks64() < fullscreen_asked_ms_ + kPatienceMs) return FullscreenSwitch::Pending;
    return RefuseFullscreen();
}

Window::FullscreenSwitch Window::RefuseFullscreen() {
    fullscreen_pending_ = false;
    SDL_SetWindowFullscreen(window_, 0);
    // SDL's record of the window's size is the mode's now; the window's own is the old one.
    SetBounds(bounds_before_fullscreen_);
    refused_ = true;
    refused_display_ = CurrentDisplayState();
    return FullscreenSwitch::Refused;
}

bool Window::EnterFullscreen(const ScreenMode& mode) {
    FullscreenSwitch now = BeginFullscreen(mode);
    while (now == FullscreenSwitch::Pending) {
        SDL_Delay(10);
        now = PollFullscreen();
    }
    return now == FullscreenSwitch::Entered;
}

bool Window::LeaveFullscreen() {
    fullscreen_pending_ = false;
    return SDL_SetWindowFullscreen(window_, 0) == 0;
}

}  // namespace platform
