#include "platform/probe.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "platform/gl_driver_preload.h"
#include "platform/spare_gl_window.h"
#include "platform/window.h"

namespace platform {
namespace {

uint32_t ProbeVideoAndGl() {
    std::string error;
    if (!StartVideo(&error)) {
        std::fprintf(stderr, "Couldn't start %s\r\n", error.c_str());
        return 0;
    }
    // Video stays started for the window that follows. Shutting it down here would close the
    // display connection; when that is the display's only client, the X server resets and the
    // next connection can fail or fall back to another video driver.
    // The GL driver stays loaded too: SDL unloads it with the last GL window, and a run (the
    // tests' above all) opens and closes many.
    static bool gl_loaded = false;
    if (!gl_loaded) gl_loaded = SDL_GL_LoadLibrary(nullptr) == 0;
    // The window and context stay for the game's window (platform/spare_gl_window.h).
    if (!KeepSpareGlWindow(&error)) {
        std::fprintf(stderr, "Couldn't create %s\r\n", error.c_str());
        return 0x0700;
    }
    return kDirectXVersionRequired;
}

}  // namespace

uint32_t ProbeDirectXVersion() {
    // The driver loads beside SDL's video start (gl_driver_preload.h).
    BeginLoadingGlDriver();
    const uint32_t version = ProbeVideoAndGl();
    EndLoadingGlDriver();
    return version;
}

}  // namespace platform
