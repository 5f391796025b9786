#include "platform/imgui_layer.h"

#include "platform/gl_state_cache.h"
#include "platform/waiting_draw.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <vector>

#include "platform/window.h"

namespace platform {

namespace {

struct KeyPress {
    SDL_Scancode code;
    bool alt;
};
std::vector<KeyPress> g_pending_presses;  // since the last BeginFrame
std::vector<KeyPress> g_frame_presses;    // what the current frame asks about

bool PressedThisFrame(SDL_Scancode code, bool need_alt) {
    for (const KeyPress& press : g_frame_presses)
        if (press.code == code && (!need_alt || press.alt)) return true;
    return false;
}

// ImGui's back end wants every event of its window; the watch sees them as SDL queues them,
// before the game's pump converts them into window messages.
int FeedImGui(void* userdata, SDL_Event* event) {
    auto* context = static_cast<ImGuiContext*>(userdata);
    if (ImGui::GetCurrentContext() != context) return 0;
    ImGui_ImplSDL2_ProcessEvent(event);
    // Frames stop while the game is inactive; the oldest presses go rather than the list growing.
    if (event->type == SDL_KEYDOWN && g_pending_presses.size() >= 64) g_pending_presses.erase(g_pending_presses.begin());
    if (event->type == SDL_KEYDOWN)
        g_pending_presses.push_back({event->key.keysym.scancode, (event->key.keysym.mod & KMOD_ALT) != 0});
    return 0;
}

}  // namespace

std::unique_ptr<ImGuiLayer> ImGuiLayer::Create(Window& window) {
    if (!window.NativeHandle() || !SDL_GL_GetCurrentContext()) return nullptr;
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    io.LogFilename = nullptr;
    // The game shows its own pointer; ImGui leaves the cursor alone.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsClassic();
    if (!ImGui_ImplSDL2_InitForOpenGL(window.NativeHandle(), SDL_GL_GetCurrentContext())) {
        ImGui::DestroyContext(context);
        return nullptr;
    }
    if (!ImGui_ImplOpenGL2_Init()) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
        return nullptr;
    }
    SDL_AddEventWatch(FeedImGui, context);
    return std::unique_ptr<ImGuiLayer>(new ImGuiLayer(window));
}

ImGuiLayer::~ImGuiLayer() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    SDL_DelEventWatch(FeedImGui, context);
    if (frame_open_) ImGui::EndFrame();
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
    g_pending_presses.clear();
    g_frame_presses.clear();
}

void ImGuiLayer::BeginFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    g_frame_presses.swap(g_pending_presses);
    g_pending_presses.clear();
    frame_open_ = true;
}

void ImGuiLayer::EndFrame() {
    if (!frame_open_) return;
    frame_open_ = false;
    ImGui::Render();
    // ImGui draws over what the device has drawn, held-back draws included.
    FlushWaitingDraw();
    // The GL device draws from client arrays on texture unit 0 as well; ImGui saves and
    // restores the rest of the state it touches.
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    // The device's record of the GL state no longer holds (texture bindings at least).
    NoteForeignGlDrawing();
}

bool ImGuiLayer::DrainEvents() {
    bool close = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) close = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) close = true;
    }
    return close;
}

void ImGuiLayer::ClearBackground() {
    FlushWaitingDraw();
    glClearColor(0.55f, 0.55f, 0.55f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool ImGuiLayer::Pressed(Key key) {
    switch (key) {
        case Key::Enter: return PressedThisFrame(SDL_SCANCODE_RETURN, false) || PressedThisFrame(SDL_SCANCODE_KP_ENTER, false);
        case Key::Escape: return PressedThisFrame(SDL_SCANCODE_ESCAPE, false);
        case Key::Up: return PressedThisFrame(SDL_SCANCODE_UP, false);
        case Key::Down: return PressedThisFrame(SDL_SCANCODE_DOWN, false);
    }
    return false;
}

bool ImGuiLayer::AltLetterPressed(char letter) {
    const SDL_Scancode code = SDL_GetScancodeFromKey(SDL_Keycode(SDL_tolower(letter)));
    return code != SDL_SCANCODE_UNKNOWN && PressedThisFrame(code, true);
}

void ImGuiLayer::Present() { window_.SwapBuffers(); }

}  // namespace platform
