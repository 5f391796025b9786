#pragma once
// One particle of an event sequence: its place, motion, size and colour, each with the step
// that fades it per second, and its age against the sequence's timeline of events.
#include <cstdint>

#include "platform/math.h"

class CParticle {
public:
    virtual ~CParticle() = default;

    // Index of the next event to run in the sequence's sorted list.
    uint32_t it_next_event = 0;
    float f_size = 1.0f;
    float f_size_step = 0;
    float f_lifetime = 1.0f;
    float f_age = 0;
    float f_event_timer = 0;
    platform::ColorValue col_color{1, 1, 1, 1};
    platform::ColorValue col_color_step{0, 0, 0, 0};
    platform::Vector3 vec_pos;
    platform::Vector3 vec_velocity;
    platform::Vector3 vec_velocity_step;
};
