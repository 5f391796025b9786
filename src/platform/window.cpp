/*
 * Wraps an SDL window and its OpenGL context. StartVideo brings up SDL video once, retrying for a
 * few seconds while a set display yields only a windowless driver. Window::Open then takes the
 * hidden GL window left by the start-up probe and adapts its title, size and visibility, or else
 * makes its own window and context. The context is made current on open. SwapBuffers flushes any
 * held draw first so that draw reaches the frame being presented.
 */
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/display_loss.h"
#include "platform/display_system.h"
#include "platform/gl_device.h"
#include "platform/spare_gl_window.h"
#include "platform/waiting_draw.h"

namespace platform {

namespace {

// SDL's drivers without a window on any screen, which it falls back to when the display
// refuses the connection.
bool IsWindowlessDriver(const char* driver) {
    // A null driver name counts as a driver with a window.
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// A window and context of its own, for when the start-up probe left none to take; false with
// the reason (and what was made left in *made for the window's destructor).
bool MakeOwnWindow(const WindowConfig& config, SpareGlWindow* made, std::string* error) {
    // GL attributes must be set before the window is created, because SDL applies them when the
    // context is made.
    SetGlWindowAttributes(config.depth_buffer);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    made->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    int(config.client_width), int(config.client_height), flags);
    // On a failure, what was already made stays in *made, and Open stores it in the Window so the
    // destructor frees it.
    if (!made->window) {
        if (error) *error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    made->context = SDL_GL_CreateContext(made->window);
    if (!made->context) {
        if (error) *error = std::string("GL 2.1 context: ") + SDL_GetError();
        return false;
    }
    return true;
}

// The start-up probe's hidden window, made into a window of this kind.
void AdoptSpareWindow(const WindowConfig& config, const SpareGlWindow& spare) {
    SDL_SetWindowTitle(spare.window, config.title.c_str());
    // The spare is made centred: only one of another size is resized and centred anew.
    int width = 0, height = 0;
    SDL_GetWindowSize(spare.window, &width, &height);
    if (width != int(config.client_width) || height != int(config.client_height)) {
        SDL_SetWindowSize(spare.window, int(config.client_width), int(config.client_height));
        SDL_SetWindowPosition(spare.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    // Made resizable to match windows created by MakeOwnWindow.
    SDL_SetWindowResizable(spare.window, SDL_TRUE);
    if (!config.hidden) SDL_ShowWindow(spare.window);
}

}  // namespace

bool StartVideo(std::string* error) {
    // Once video is up, later calls return at once without waiting.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const char* display = std::getenv("DISPLAY");
    // Waits only when a display is named and no driver is forced through SDL_VIDEODRIVER.
    const bool wait_for_display = display && *display && !std::getenv("SDL_VIDEODRIVER");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool waited = false;
    for (;;) {
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        const bool give_up = !wait_for_display || std::chrono::steady_clock::now() >= end;
        // A driver with a window is accepted at once; a windowless one only after giving up on the
        // display.
        if (started && (!IsWindowlessDriver(SDL_GetCurrentVideoDriver()) || give_up)) {
            WatchDisplayLoss();
            if (waited) std::fprintf(stderr, "Display %s accepted the connection after a wait.\r\n", display);
            return true;
        }
        if (!started && give_up) {
            if (error) *error = std::string("SDL video: ") + SDL_GetError();
            return false;
        }
        // A windowless start is undone so the next try can reach the display again. At 50 ms a
        // try, the 3-second limit allows about 60 tries.
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::unique_ptr<Window> Window::Open(const WindowConfig& config, std::string* error) {
    // Made first, so the early returns destroy it with null handles.
    std::unique_ptr<Window> window(new Window);
    if (!StartVideo(error)) return nullptr;
    SpareGlWindow made = TakeSpareGlWindow(config.depth_buffer);
    if (made.window) AdoptSpareWindow(config, made);
    // Only when there is no spare does it make a window of its own.
    const bool ok = made.window || MakeOwnWindow(config, &made, error);
    // Stored before ok is checked, so a partly made window and context are freed by the
    // destructor.
    window->window_ = made.window;
    window->gl_context_ = made.context;
    if (!ok) return nullptr;
    SDL_GL_MakeCurrent(window->window_, static_cast<SDL_GLContext>(window->gl_context_));
    // An interval of 0 turns off waiting for vertical sync.
    SDL_GL_SetSwapInterval(0);
    SDL_SetWindowMinimumSize(window->window_, int(config.min_width), int(config.min_height));
    SDL_StartTextInput();
    return window;
}

Window::~Window() {
    // The context is deleted before the window it was made on.
    if (gl_context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_context_));
    if (window_) SDL_DestroyWindow(window_);
    // SDL video stays up for the rest of the run: shutting it down unloads the GL driver,
    // which other windows of the run (and leak reports) still need.
}

void Window::SetTitle(const char* title) { SDL_SetWindowTitle(window_, title ? title : ""); }

std::string Window::Title() const {
    const char* title = SDL_GetWindowTitle(window_);
    return title ? title : "";
}

void Window::GetClientSize(uint32_t* width, uint32_t* height) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (width) *width = uint32_t(w);
    if (height) *height = uint32_t(h);
}

void Window::SetClientSize(uint32_t width, uint32_t height) { SDL_SetWindowSize(window_, int(width), int(height)); }

void Window::SetMinimumSize(uint32_t width, uint32_t height) {
    SDL_SetWindowMinimumSize(window_, int(width), int(height));
}

WindowRect Window::Bounds() const {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    // Right and bottom are exclusive: x=100 with w=800 gives a right edge of 900.
    return {x, y, x + w, y + h};
}

WindowRect Window::ClientRect() const {
    uint32_t w = 0, h = 0;
    GetClientSize(&w, &h);
    return {0, 0, int32_t(w), int32_t(h)};
}

void Window::SetBounds(const WindowRect& bounds) {
    // Empty or inverted bounds are ignored. The size is set before the position.
    if (bounds.Width() <= 0 || bounds.Height() <= 0) return;
    SDL_SetWindowSize(window_, bounds.Width(), bounds.Height());
    SDL_SetWindowPosition(window_, bounds.left, bounds.top);
}

void Window::Show() { SDL_ShowWindow(window_); }
void Window::Raise() { SDL_RaiseWindow(window_); }
bool Window::IsMinimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
bool Window::IsShown() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

bool Window::IsFullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

ScreenMode Window::DesktopMode() const {
    // A failed display lookup, which gives a negative index, falls back to display 0.
    const int display = SDL_GetWindowDisplayIndex(window_) < 0 ? 0 : SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(display, &m) != 0) return {};
    return {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), FormatFromSdl(m.format)};
}

std::vector<ScreenMode> Window::DisplayModes() const {
    std::vector<ScreenMode> modes;
    const int display = SDL_GetWindowDisplayIndex(window_) < 0 ? 0 : SDL_GetWindowDisplayIndex(window_);
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m{};
        // Modes that SDL fails to report are skipped rather than ending the list.
        if (SDL_GetDisplayMode(display, i, &m) == 0)
            modes.push_back({uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), FormatFromSdl(m.format)});
    }
    return modes;
}

void Window::ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void Window::ConfineCursor(bool confine) { SDL_SetWindowGrab(window_, confine ? SDL_TRUE : SDL_FALSE); }

void Window::SwapBuffers() {
    // Draws anything held back before the buffers swap, so it lands in this frame.
    FlushWaitingDraw();
    SDL_GL_SwapWindow(window_);
}

std::unique_ptr<Device> Window::CreateDevice() {
    auto device = std::make_unique<GlDevice>(window_);
    // A device that reports itself unusable is discarded, and the caller gets nullptr.
    if (!device->Usable()) return nullptr;
    return device;
}

}  // namespace platform
