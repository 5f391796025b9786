#include "platform/probe.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "platform/window.h"

namespace platform {

uint32_t ProbeDirectXVersion() {
    std::string error;
    if (!StartVideo(&error)) {
        std::fprintf(stderr, "Couldn't start %s\r\n", error.c_str());
        return 0;
    }
    // Video stays started for the window that follows. Shutting it down here would close the
    // display connection; when that is the display's only client, the X server resets and the
    // next connection can fail or fall back to another video driver.
    // The GL driver stays loaded too: SDL unloads it with the last GL window, and the probe's
    // window is the first to go.
    static bool gl_loaded = false;
    if (!gl_loaded) gl_loaded = SDL_GL_LoadLibrary(nullptr) == 0;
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
    return version;
}

}  // namespace platform
