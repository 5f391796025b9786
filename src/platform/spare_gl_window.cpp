#include "platform/spare_gl_window.h"

#include <SDL2/SDL.h>

#include <utility>

namespace platform {

namespace {

SpareGlWindow g_spare;

// The game's window opens at 800 x 600 in the display's centre: a spare of that size has the
// buffers the renderer makes for a drawable the size the game draws at, rather than buffers
// made twice, and is not moved (each move and resize waits on the display).
constexpr int kSpareWidth = 800, kSpareHeight = 600;

// A hidden window and its context with the attributes given; false with the reason when
// either cannot be made (nothing is left then).
bool MakeHiddenGlWindow(bool depth_buffer, SpareGlWindow* made, std::string* error) {
    SetGlWindowAttributes(depth_buffer);
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kSpareWidth, kSpareHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        if (error) *error = std::string("a GL window: ") + SDL_GetError();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        if (error) *error = std::string("an OpenGL 2.1 context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return false;
    }
    *made = {window, context, depth_buffer};
    return true;
}

}  // namespace

void SetGlWindowAttributes(bool depth_buffer) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_buffer ? 24 : 0);
}

bool KeepSpareGlWindow(std::string* error) {
    if (g_spare.window) return true;
    // The game's window has a depth buffer; a display without one still runs GL.
    return MakeHiddenGlWindow(true, &g_spare, error) || MakeHiddenGlWindow(false, &g_spare, error);
}

const SpareGlWindow* PeekSpareGlWindow() { return g_spare.window ? &g_spare : nullptr; }

SpareGlWindow TakeSpareGlWindow(bool depth_buffer) {
    SpareGlWindow taken;
    std::swap(taken, g_spare);
    if (!taken.window || taken.depth_buffer == depth_buffer) return taken;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(taken.context));
    SDL_DestroyWindow(taken.window);
    return {};
}

}  // namespace platform
