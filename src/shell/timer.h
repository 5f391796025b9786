#pragma once
// A millisecond interval timer over the tick count that reports ready once per interval; an
// unset interval (-1) is always ready. Periods do not accumulate: a late poll starts the next
// period from that poll.
#include <cstdint>

#include "platform/clock.h"

class CTimer {
public:
    CTimer();

    void Reset();
    // Inline: every wait a script starts sets one.
    void SetInterval(int32_t ms) {
        i_interval = ms;
        i_last = int32_t(platform::TickCount());
    }
    // Inline: every waiting script polls its timer on every step.
    bool IsReady() {
        const int32_t now = int32_t(platform::TickCount());
        if (i_interval > 0) {
            // Unsigned difference: correct across the wrap of the tick count.
            const uint32_t elapsed = uint32_t(now) - uint32_t(i_last);
            if (elapsed < uint32_t(i_interval)) return false;
        }
        i_last = now;
        return true;
    }

    int32_t i_last;
    int32_t i_created;
    int32_t i_interval = -1;
};
