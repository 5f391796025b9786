#include "platform/probe.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace platform {

uint32_t ProbeDirectXVersion() {
    const bool had_video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!had_video && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Couldn't start SDL video: %s\r\n", SDL_GetError());
        return 0;
    }
    uint32_t version = 0x0700;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        std::fprintf(stderr, "Couldn't create a GL window: %s\r\n", SDL_GetError());
    } else {
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            std::fprintf(stderr, "Couldn't create an OpenGL 2.1 context: %s\r\n", SDL_GetError());
        } else {
            version = kDirectXVersionRequired;
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    if (!had_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return version;
}

}  // namespace platform
