#pragma once
// Whether this machine can run the game: 0x0801 when SDL video starts and gives an OpenGL 2.1
// context, lower when it cannot (0 without video at all). The reasons go to stderr only. The
// probe's hidden window and its context are kept for the game's window (spare_gl_window.h);
// SDL video stays started for the program.
#include <cstdint>

namespace platform {

inline constexpr uint32_t kDirectXVersionRequired = 0x0801;

uint32_t ProbeDirectXVersion();

}  // namespace platform
