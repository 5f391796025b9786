#pragma once
// A fire-and-forget sound at a place in the world: the thing loads a file into a new 3D sound
// instance at a fixed position, plays it, and removes itself once the sound has ended, or after
// a minute at most. Creators add it to the thing list, Load, Play, and never touch it again.
#include <cstdint>

#include "platform/math.h"
#include "scene/thing.h"
#include "shell/timer.h"

class CThingSound : public CThing {
public:
    CThingSound();
    // A sound that loops is stopped with its thing; a one-shot sound plays on to its end.
    ~CThingSound() override;

    // Positional sounds go on while the game is paused.
    void Think() override;

    // The sound handle, or 0 when there is no sound manager or the file does not load.
    uint32_t Load(const platform::Vector3* position, const char* file);
    // count 1 plays once, 0 loops (until the lifetime ends).
    void Play(int count);
    // A max of 0.0 means 1000000000.0.
    void SetDistance(float min, float max);

    uint32_t u_sound_handle = 0;
    CTimer timer_check;
    int32_t i_lifetime_ms = 60000;
    int32_t i_elapsed_ms = 0;
    bool b_looping = false;
};
