#include "platform/clock.h"

#include <chrono>

namespace platform {
namespace {

class SystemClock : public Clock {
public:
    uint32_t TickMs() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        return uint32_t(ms.count());
    }
    int64_t CounterTicks() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int64_t CounterFrequency() override { return 1000000000; }
};

SystemClock g_system_clock;
Clock* g_clock = nullptr;

}  // namespace

Clock& CurrentClock() { return g_clock ? *g_clock : g_system_clock; }
void SetClock(Clock* clock) { g_clock = clock; }

ScopedClock::ScopedClock(Clock* clock) : previous_(g_clock) { g_clock = clock; }
ScopedClock::~ScopedClock() { g_clock = previous_; }

}  // namespace platform
