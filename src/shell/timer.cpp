/*
 * Sets i_created at construction; Reset restarts the timer with no interval.
 */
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

