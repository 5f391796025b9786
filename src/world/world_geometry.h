#pragma once
// Conversions the terrain and the map share.
#include <cmath>
#include <cstdint>

namespace world_geom {

// Truncation toward zero that stays defined for every float (NaN and values past the int range
// land far outside any grid).
inline int32_t TruncToInt(float v) {
    if (std::isnan(v)) return -(1 << 30);
    if (v >= 1.0e9f) return 1 << 30;
    if (v <= -1.0e9f) return -(1 << 30);
    return int32_t(v);
}

}  // namespace world_geom
