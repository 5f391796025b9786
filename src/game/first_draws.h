#pragma once
// The set-ups the game's first frame draws with (platform/draw_set_up.h), listed in its data in
// the order it first draws them: a start with an empty shader cache has them drawn on threads
// beside its own start (platform/draw_warm_up.h). The list follows the content: the play tests
// record the first frame's draws and say when the list no longer matches them.
#include "platform/draw_set_up.h"
#include "platform/draw_warm_up.h"

inline constexpr const char* kFirstDrawsFile = "data/first_draws.txt";

// Once the probe has made the GL context current, on the thread that draws.
inline void BeginWarmingUpFirstFrame() { platform::BeginWarmingUp(platform::ReadDrawSetUps(kFirstDrawsFile)); }
