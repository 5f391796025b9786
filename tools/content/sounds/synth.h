#pragma once
// The demo's sound effects, each made from a few plain ingredients: tones that glide, noise
// that is filtered, and envelopes that shape them.
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

inline constexpr int kRate = 22050;

struct Effect {
    const char* file;
    std::vector<float> (*make)();
};

// Every effect the game's data names, in file-name order.
const std::vector<Effect>& Effects();

}  // namespace soundgen
