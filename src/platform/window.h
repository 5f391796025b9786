#pragma once
// The game window: one SDL window with an OpenGL 2.1 compatibility context, windowed or full
// screen on an SDL display mode. Everything outside the platform layer sees it only through
// this class (the SDL handle is for the platform's own GL device).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"

struct SDL_Window;

namespace platform {

struct WindowRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

struct WindowConfig {
    std::string title = "Pellovar";
    uint32_t client_width = 400;
    uint32_t client_height = 300;
    uint32_t min_width = 100;
    uint32_t min_height = 100;
    bool depth_buffer = false;  // a 24-bit depth buffer
    bool hidden = false;        // created without being shown (tests)
};

struct ScreenMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refresh_rate = 0;
    Format format = Format::Unknown;
};

// Starts SDL's video subsystem (idempotent); false with the reason in *error when it cannot.
// Video stays started until the program ends. A named display that refuses the connection
// (an X server resets itself when its last client leaves, and refuses clients meanwhile) is
// waited for a few seconds, rather than running on one of SDL's windowless drivers.
bool StartVideo(std::string* error);

class Window {
public:
    // Starts SDL video, creates the window and its GL context and makes the context current.
    // Null on failure, with the reason in *error.
    static std::unique_ptr<Window> Open(const WindowConfig& config, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void SetTitle(const char* title);
    std::string Title() const;

    // The client area, which is the back buffer's size in a window.
    void GetClientSize(uint32_t* width, uint32_t* height) const;
    void SetClientSize(uint32_t width, uint32_t height);
    void SetMinimumSize(uint32_t width, uint32_t height);
    // The window's place on the desktop (its client area; SDL does not report the frame).
    WindowRect Bounds() const;
    WindowRect ClientRect() const;  // from 0, 0
    void SetBounds(const WindowRect& bounds);
    void Show();
    void Raise();
    bool IsMinimized() const;
    bool IsShown() const;

    // Full screen on the display mode closest to the one asked for. The window system takes a
    // little while to make a window full screen (a window manager does it; without one nothing
    // does), so a switch is asked for and then watched:
    // - Entered: the window is at the size asked for.
    // - Refused: the display offers no such mode, or the window did not come to the size within
    //   a second of the asking, or the display refused a switch before and has not changed since
    //   (the same screen, modes and desktop): then the window is not even asked. The window is as
    //   it was.
    // - Pending: asked, not at the size yet; PollFullscreen says how it ends.
    // BeginFullscreen waits for the window a moment at most, so a caller can go on drawing frames
    // meanwhile; EnterFullscreen waits for the end.
    enum class FullscreenSwitch { Entered, Refused, Pending };
    FullscreenSwitch BeginFullscreen(const ScreenMode& mode);
    FullscreenSwitch PollFullscreen();
    bool EnterFullscreen(const ScreenMode& mode);
    // Also ends a pending switch.
    bool LeaveFullscreen();
    bool IsFullscreen() const;
    ScreenMode DesktopMode() const;
    std::vector<ScreenMode> DisplayModes() const;

    // The hardware cursor over the window.
    void ShowCursor(bool show);
    // Confines the pointer to the window (the mouse of the full-screen game).
    void ConfineCursor(bool confine);

    void SwapBuffers();
    // Before a device exists: fills the client area white and shows one line of black text in
    // its centre (the start-up notice). False when no font could be had.
    bool PaintCentredText(const char* text);
    // The GL device on this window's context.
    std::unique_ptr<Device> CreateDevice();

    SDL_Window* NativeHandle() const { return window_; }

private:
    Window() = default;
    // Whether the window is at the size as the window system has it: SDL's own record takes a
    // switch to full screen for done once it has asked for it.
    bool IsAtSize(uint32_t width, uint32_t height) const;
    // What identifies the window's display for a refusal to be remembered: a change to any of
    // it (another screen, a new mode list, a new desktop mode) is a display worth asking again.
    struct DisplayState {
        int index = -1;
        int x = 0, y = 0, width = 0, height = 0;
        int desktop_width = 0, desktop_height = 0, desktop_refresh = 0;
        uint32_t desktop_format = 0;
        int mode_count = 0;
        bool operator==(const DisplayState&) const = default;
    };
    DisplayState CurrentDisplayState() const;
    // The refused switch's end: the window as it was, and the refusal remembered.
    FullscreenSwitch RefuseFullscreen();

    SDL_Window* window_ = nullptr;
    void* gl_context_ = nullptr;
    // The switch being watched.
    bool fullscreen_pending_ = false;
    uint64_t fullscreen_asked_ms_ = 0;
    uint32_t fullscreen_width_ = 0, fullscreen_height_ = 0;
    WindowRect bounds_before_fullscreen_;
    // The display as it was when it last refused; none yet while `refused_` is false.
    bool refused_ = false;
    DisplayState refused_display_;
};

}  // namespace platform
