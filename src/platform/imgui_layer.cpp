#include "platform/imgui_layer.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/window.h"

namespace platform {

namespace {

// ImGui's back end wants every event of its window; the watch sees them as SDL queues them,
// before the game's pump converts them into window messages.
int FeedImGui(void* userdata, SDL_Event* event) {
    auto* context = static_cast<ImGuiContext*>(userdata);
    if (ImGui::GetCurrentContext() == context) ImGui_ImplSDL2_ProcessEvent(event);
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
}

void ImGuiLayer::BeginFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    frame_open_ = true;
}

void ImGuiLayer::EndFrame() {
    if (!frame_open_) return;
    frame_open_ = false;
    ImGui::Render();
    // The GL device draws from client arrays on texture unit 0 as well; ImGui saves and
    // restores the rest of the state it touches.
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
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
    glClearColor(0.55f, 0.55f, 0.55f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

int ImGuiLayer::LetterKey(char letter) {
    const SDL_Scancode code = SDL_GetScancodeFromKey(SDL_Keycode(SDL_tolower(letter)));
    return code == SDL_SCANCODE_UNKNOWN ? -1 : int(code);
}

void ImGuiLayer::Present() { window_.SwapBuffers(); }

}  // namespace platform
