#pragma once
// Dear ImGui on the game window: owns ImGui's context and its SDL2 + OpenGL2 back ends. The
// window's SDL events reach ImGui through an event watch, so the game's own message pump keeps
// working unchanged while ImGui sees the same keys and pointer.
#include <memory>

namespace platform {

class Window;
class GlStreamBuffer;

class ImGuiLayer {
public:
    // Null when the back ends cannot start on the window (its GL context must be current).
    static std::unique_ptr<ImGuiLayer> Create(Window& window);
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // One ImGui frame: BeginFrame, the ImGui calls, then EndFrame draws it into the back buffer
    // over whatever is there (the caller presents).
    void BeginFrame();
    void EndFrame();

    // For a loop of its own (a modal dialog): takes every waiting SDL event off the queue so the
    // game's pump does not see them later; true once the game has been asked to quit (see
    // EventPump::QuitRequested), meanwhile or before.
    bool DrainEvents();
    // Keeps the picture in the back buffer (a frame drawn and not yet presented: GL keeps no
    // copy of one presented) as the backdrop of such a loop, as the game, paused meanwhile,
    // draws nothing.
    void KeepBackdrop();
    // Fills the back buffer with the kept picture, scaled to the window; grey when none is kept.
    void DrawBackdrop();
    void Present();
    // ImGui's own keyboard navigation (arrows, Enter, Escape) for a loop that wants it (the
    // menu); off otherwise, where the keys are the game's or the dialog's.
    void SetKeyboardNavigation(bool on);

    Window& window() const { return window_; }

    // Keys pressed since the previous frame. A press and its release that come between two
    // frames still count (ImGui's own key state only sees where the key is at the frame).
    enum class Key { Enter, Escape, Up, Down };
    static bool Pressed(Key key);
    // A letter or digit pressed with Alt held (a dialog mnemonic).
    static bool AltLetterPressed(char letter);

private:
    explicit ImGuiLayer(Window& window);
    // ImGui's draw lists through a buffer object (see EndFrame).
    void RenderDrawData();
    // The kept picture over the whole viewport, every other texture stage off.
    void DrawBackdropTexture(int width, int height);
    Window& window_;
    bool frame_open_ = false;
    std::unique_ptr<GlStreamBuffer> stream_;
    unsigned backdrop_texture_ = 0;  // a GL texture name, 0 while nothing is kept
    void (*active_texture_)(unsigned) = nullptr;
    int texture_units_ = 1;
};

}  // namespace platform
