#pragma once
// Entry points beyond GL 1.1 come from the context, not from the library the game links.
#include <SDL.h>

namespace platform {

// Sets *fn to the current context's entry point `name`; false when the context has none.
template <class Fn>
bool LoadGlProc(Fn* fn, const char* name) {
    *fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
    return *fn != nullptr;
}

}  // namespace platform
