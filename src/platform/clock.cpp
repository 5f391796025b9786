#include "platform/clock.h"

#include <time.h>

#include <chrono>

namespace platform {
namespace {

class SystemClock : public Clock {
public:
    // The coarse monotonic clock: a few milliseconds' resolution, as the system tick it stands
    // in for has, at a fraction of the fine clock's cost (every waiting timer reads it each step).
    uint32_t TickMs() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return uint32_t(int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    }
    int64_t CounterTicks() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int64_t CounterFrequency() override { return 1000000000; }
};

SystemClock g_system_clock;

}  // namespace

// Set before any dynamic initialisation: the address of a static object is a constant.
Clock* clock_detail::g_clock_in_use = &g_system_clock;

void SetClock(Clock* clock) { clock_detail::g_clock_in_use = clock ? clock : &g_system_clock; }

// The previous clock is kept as it was asked for: null for the system clock.
ScopedClock::ScopedClock(Clock* clock)
    : previous_(clock_detail::g_clock_in_use == &g_system_clock ? nullptr : clock_detail::g_clock_in_use) {
    SetClock(clock);
}
ScopedClock::~ScopedClock() { SetClock(previous_); }

}  // namespace platform
