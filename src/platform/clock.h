#pragma once
// Time sources: a monotonic millisecond tick (the engine's tick count) and a high-resolution
// counter, both replaceable by a test clock.
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t TickMs() = 0;           // wraps after about 49.7 days, like the system tick
    virtual int64_t CounterTicks() = 0;      // high-resolution counter
    virtual int64_t CounterFrequency() = 0;  // counter ticks per second
};

namespace clock_detail {
// Never null: the system clock until a test installs its own. Read inline, as every waiting
// timer reads the clock on every step.
extern Clock* g_clock_in_use;
}  // namespace clock_detail

// The clock in use: the system clock unless a test installed its own.
inline Clock& CurrentClock() { return *clock_detail::g_clock_in_use; }
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void SetClock(Clock* clock);

inline uint32_t TickCount() { return CurrentClock().TickMs(); }

// A clock that moves only when told to; counter ticks are microseconds.
class TestClock : public Clock {
public:
    explicit TestClock(uint32_t start_ms = 1000) : us_(int64_t(start_ms) * 1000) {}
    uint32_t TickMs() override { return uint32_t(us_ / 1000); }
    int64_t CounterTicks() override { return us_; }
    int64_t CounterFrequency() override { return 1000000; }
    void AdvanceMs(int64_t ms) { us_ += ms * 1000; }
    void AdvanceSeconds(double s) { us_ += int64_t(s * 1e6 + (s >= 0 ? 0.5 : -0.5)); }
    void SetMs(uint32_t ms) { us_ = int64_t(ms) * 1000; }

private:
    int64_t us_;
};

// Installs a clock for the lifetime of the guard and restores the previous one after.
class ScopedClock {
public:
    explicit ScopedClock(Clock* clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

}  // namespace platform
