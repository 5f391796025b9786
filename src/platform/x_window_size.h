#pragma once
// The size of an SDL window as the X server has it. Kept apart from the window: Xlib's header
// defines names (None, Bool, Status ...) the rest of the layer uses.
#include <cstdint>

struct SDL_Window;

namespace platform {

// False when the window is not on X (the caller then has only SDL's record of the size).
bool XWindowSize(SDL_Window* window, uint32_t* width, uint32_t* height);

}  // namespace platform
