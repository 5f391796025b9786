// Paints a recipe's layers onto an RGBA canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "recipe.h"

namespace texgen {

// Rows from the top, 4 bytes (R, G, B, A) per pixel. Channels are summed as floats while
// painting and clamped to 0..255 once at the end, so a layer may push a value past the range
// and a later one bring it back.
std::vector<uint8_t> Paint(const Recipe& recipe);

}  // namespace texgen
