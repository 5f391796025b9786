#include "shell/timer.h"

#include "platform/clock.h"

namespace {
int32_t Now() { return int32_t(platform::TickCount()); }
}  // namespace

CTimer::CTimer() : i_last(Now()), i_created(Now()) { Reset(); }

void CTimer::Reset() {
    i_last = Now();
    i_interval = -1;
}

void CTimer::SetInterval(int32_t ms) {
    i_interval = ms;
    i_last = Now();
}

bool CTimer::IsReady() {
    const int32_t now = Now();
    if (i_interval > 0) {
        // Unsigned difference: correct across the wrap of the tick count.
        const uint32_t elapsed = uint32_t(now) - uint32_t(i_last);
        if (elapsed < uint32_t(i_interval)) return false;
    }
    i_last = now;
    return true;
}
