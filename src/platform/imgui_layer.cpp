#include "platform/imgui_layer.h"

#include "platform/gl_buffers.h"
#include "platform/gl_proc.h"
#include "platform/gl_state_cache.h"
#include "platform/waiting_draw.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <vector>

#include "platform/events.h"
#include "platform/window.h"

namespace platform {

namespace {

struct KeyPress {
    SDL_Scancode code;
    bool alt;
};
std::vector<KeyPress> g_pending_presses;  // since the last BeginFrame
std::vector<KeyPress> g_frame_presses;    // what the current frame asks about

std::vector<SDL_Scancode> g_held_for_tap;  // keys ImGui is shown held though they are up

// ImGui sees a key only as it is at the frame: a key pressed and let go between two frames is
// shown held through this one, so the menu's arrows, Enter and Escape work at any frame rate.
void HoldTapsForAFrame() {
    ImGuiIO& io = ImGui::GetIO();
    int count = 0;
    const Uint8* held = SDL_GetKeyboardState(&count);
    for (const SDL_Scancode code : g_held_for_tap) io.KeysDown[code] = code < count && held[code];
    g_held_for_tap.clear();
    for (const KeyPress& press : g_frame_presses) {
        if (press.code >= IM_ARRAYSIZE(io.KeysDown) || io.KeysDown[press.code]) continue;
        io.KeysDown[press.code] = true;
        g_held_for_tap.push_back(press.code);
    }
}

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
    // The classic style draws a radio button's dot and a check mark half see-through on a
    // purple-grey frame, where the chosen one can hardly be told from the others.
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_CheckMark] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    style.Colors[ImGuiCol_FrameBg] = ImVec4(0.20f, 0.20f, 0.28f, 1.0f);
    if (!ImGui_ImplSDL2_InitForOpenGL(window.NativeHandle(), SDL_GL_GetCurrentContext())) {
        ImGui::DestroyContext(context);
        return nullptr;
    }
    auto buffers = std::make_shared<GlBufferFunctions>();
    if (!buffers->Load() || !ImGui_ImplOpenGL2_Init()) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
        return nullptr;
    }
    SDL_AddEventWatch(FeedImGui, context);
    std::unique_ptr<ImGuiLayer> layer(new ImGuiLayer(window));
    layer->stream_ = std::make_unique<GlStreamBuffer>(std::move(buffers));
    LoadGlProc(&layer->active_texture_, "glActiveTexture");
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    layer->texture_units_ = units;
    return layer;
}

ImGuiLayer::ImGuiLayer(Window& window) : window_(window) {}

ImGuiLayer::~ImGuiLayer() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    SDL_DelEventWatch(FeedImGui, context);
    if (frame_open_) ImGui::EndFrame();
    if (backdrop_texture_) glDeleteTextures(1, &backdrop_texture_);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
    g_pending_presses.clear();
    g_frame_presses.clear();
    g_held_for_tap.clear();
}

void ImGuiLayer::BeginFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The back end takes the pointer from SDL's global mouse state, which SDL's X11 driver reads
    // again only after a raw input event: a pointer moved by XTest (or on a server without raw
    // events) stays where it was for ImGui. SDL's record of the pointer over the window follows
    // every motion event the window gets.
    if (SDL_GetMouseFocus() == window_.NativeHandle()) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        ImGui::GetIO().MousePos = ImVec2(float(x), float(y));
    }
    g_frame_presses.swap(g_pending_presses);
    g_pending_presses.clear();
    HoldTapsForAFrame();
    ImGui::NewFrame();
    frame_open_ = true;
}

void ImGuiLayer::EndFrame() {
    if (!frame_open_) return;
    frame_open_ = false;
    ImGui::Render();
    // ImGui draws over what the device has drawn, held-back draws included.
    FlushWaitingDraw();
    RenderDrawData();
    // The device's record of the GL state no longer holds (texture bindings at least).
    NoteForeignGlDrawing();
}

// As ImGui's OpenGL 2 back end draws, but from a buffer object: drawn from client arrays, Mesa
// copies them into blocks of its own that come and go with the menu and the dialog, and leave
// the heap fragmented. The GL device leaves texture unit 0 active and no buffer bound; the state
// touched here is saved and restored as the back end does.
void ImGuiLayer::RenderDrawData() {
    ImDrawData* draw_data = ImGui::GetDrawData();
    if (!draw_data) return;
    const int fb_width = int(draw_data->DisplaySize.x * draw_data->FramebufferScale.x);
    const int fb_height = int(draw_data->DisplaySize.y * draw_data->FramebufferScale.y);
    if (fb_width <= 0 || fb_height <= 0) return;

    GLint last_texture, last_polygon_mode[2], last_viewport[4], last_scissor_box[4], last_shade_model, last_tex_env_mode;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
    glGetIntegerv(GL_POLYGON_MODE, last_polygon_mode);
    glGetIntegerv(GL_VIEWPORT, last_viewport);
    glGetIntegerv(GL_SCISSOR_BOX, last_scissor_box);
    glGetIntegerv(GL_SHADE_MODEL, &last_shade_model);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &last_tex_env_mode);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_SCISSOR_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glViewport(0, 0, fb_width, fb_height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(draw_data->DisplayPos.x, draw_data->DisplayPos.x + draw_data->DisplaySize.x,
            draw_data->DisplayPos.y + draw_data->DisplaySize.y, draw_data->DisplayPos.y, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    const ImVec2 clip_off = draw_data->DisplayPos, clip_scale = draw_data->FramebufferScale;
    auto at_offset = [](size_t offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); };
    for (int n = 0; n < draw_data->CmdListsCount; ++n) {
        const ImDrawList* list = draw_data->CmdLists[n];
        const size_t vertex_bytes = size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert);
        const size_t index_bytes = size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
        if (!vertex_bytes || !index_bytes) continue;
        stream_->Begin(vertex_bytes + index_bytes + 32);
        const size_t vertices = stream_->Put(list->VtxBuffer.Data, vertex_bytes, 0, 1, vertex_bytes);
        const size_t indices = stream_->Put(list->IdxBuffer.Data, index_bytes, 0, 1, index_bytes);
        stream_->BindIndices();
        glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), at_offset(vertices + offsetof(ImDrawVert, pos)));
        glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), at_offset(vertices + offsetof(ImDrawVert, uv)));
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), at_offset(vertices + offsetof(ImDrawVert, col)));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // No draw list of ours adds callbacks.
            if (cmd.UserCallback) continue;
            const ImVec2 clip_min((cmd.ClipRect.x - clip_off.x) * clip_scale.x, (cmd.ClipRect.y - clip_off.y) * clip_scale.y);
            const ImVec2 clip_max((cmd.ClipRect.z - clip_off.x) * clip_scale.x, (cmd.ClipRect.w - clip_off.y) * clip_scale.y);
            if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) continue;
            glScissor(int(clip_min.x), int(float(fb_height) - clip_max.y), int(clip_max.x - clip_min.x),
                      int(clip_max.y - clip_min.y));
            glBindTexture(GL_TEXTURE_2D, GLuint(intptr_t(cmd.GetTexID())));
            glDrawElements(GL_TRIANGLES, GLsizei(cmd.ElemCount), sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           at_offset(indices + size_t(cmd.IdxOffset) * sizeof(ImDrawIdx)));
        }
    }
    stream_->Unbind();

    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_2D, GLuint(last_texture));
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    glPolygonMode(GL_FRONT, GLenum(last_polygon_mode[0]));
    glPolygonMode(GL_BACK, GLenum(last_polygon_mode[1]));
    glViewport(last_viewport[0], last_viewport[1], last_viewport[2], last_viewport[3]);
    glScissor(last_scissor_box[0], last_scissor_box[1], last_scissor_box[2], last_scissor_box[3]);
    glShadeModel(GLenum(last_shade_model));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, last_tex_env_mode);
}

bool ImGuiLayer::DrainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            EventPump::NoteQuitRequest();
    }
    // Also a request the game's pump took before this loop began: its close waits behind us.
    return EventPump::QuitRequested();
}

void ImGuiLayer::KeepBackdrop() {
    FlushWaitingDraw();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_.NativeHandle(), &width, &height);
    if (width <= 0 || height <= 0) return;
    if (!backdrop_texture_) glGenTextures(1, &backdrop_texture_);
    GLint last_texture = 0, last_read_buffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
    glGetIntegerv(GL_READ_BUFFER, &last_read_buffer);
    glBindTexture(GL_TEXTURE_2D, backdrop_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glReadBuffer(GL_BACK);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, width, height, 0);
    glReadBuffer(GLenum(last_read_buffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(last_texture));
    NoteForeignGlDrawing();
}

void ImGuiLayer::DrawBackdrop() {
    FlushWaitingDraw();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_.NativeHandle(), &width, &height);
    if (backdrop_texture_ && active_texture_ && width > 0 && height > 0) {
        DrawBackdropTexture(width, height);
    } else {
        glClearColor(0.55f, 0.55f, 0.55f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    NoteForeignGlDrawing();
}

// The device leaves any of its states set, on any stage: all are saved, the ones that would
// change the picture turned off, and all put back.
void ImGuiLayer::DrawBackdropTexture(int width, int height) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (int unit = texture_units_ - 1; unit >= 0; --unit) {
        active_texture_(GLenum(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    for (GLenum state : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST,
                         GL_STENCIL_TEST, GL_COLOR_MATERIAL, GL_COLOR_SUM})
        glDisable(state);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, width, height);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, backdrop_texture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPushMatrix();
        glLoadIdentity();
    }
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(-1, -1);
    glTexCoord2f(1, 0), glVertex2f(1, -1);
    glTexCoord2f(1, 1), glVertex2f(1, 1);
    glTexCoord2f(0, 1), glVertex2f(-1, 1);
    glEnd();
    for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPopMatrix();
    }
    glPopAttrib();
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

void ImGuiLayer::SetKeyboardNavigation(bool on) {
    ImGuiIO& io = ImGui::GetIO();
    if (on) io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    else io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
}

}  // namespace platform
