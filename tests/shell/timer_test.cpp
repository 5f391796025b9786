/*
 * Checks CTimer's polling against a test clock installed for each test's scope. An unset or
 * zero-interval timer is ready on every poll. A set interval is ready once per period, counted
 * from the poll that found it ready. Tick-count wraparound does not break the elapsed check.
 */
#include "shell/timer.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(CTimer, UnsetIsAlwaysReady) {
    platform::TestClock clock;
    platform::ScopedClock guard(&clock);
    CTimer t;
    EXPECT_TRUE(t.IsReady());
    EXPECT_TRUE(t.IsReady());
    clock.AdvanceMs(5);
    EXPECT_TRUE(t.IsReady());
}

TEST(CTimer, IntervalPeriods) {
    platform::TestClock clock;
    platform::ScopedClock guard(&clock);
    CTimer t;
    t.SetInterval(1000);
    clock.AdvanceMs(999);
    EXPECT_FALSE(t.IsReady());
    clock.AdvanceMs(1);
    EXPECT_TRUE(t.IsReady());
    clock.AdvanceMs(999);
    EXPECT_FALSE(t.IsReady());
    // A late poll starts the next period from that poll: no catching up.
    clock.AdvanceMs(5000);
    EXPECT_TRUE(t.IsReady());
    EXPECT_FALSE(t.IsReady());
}

TEST(CTimer, ZeroIntervalAndReset) {
    platform::TestClock clock;
    platform::ScopedClock guard(&clock);
    CTimer t;
    t.SetInterval(0);
    EXPECT_TRUE(t.IsReady());
    EXPECT_TRUE(t.IsReady());
    t.SetInterval(100);
    EXPECT_FALSE(t.IsReady());
    t.Reset();
    EXPECT_EQ(t.i_interval, -1);
    EXPECT_TRUE(t.IsReady());
}

TEST(CTimer, ReadyAcrossTickWrap) {
    // The clock starts 256 ms before the 32-bit tick count wraps, so after 400 ms it reads 144 and
    // the elapsed time must be taken across the wrap.
    platform::TestClock clock(0xFFFFFF00u);
    platform::ScopedClock guard(&clock);
    CTimer t;
    t.SetInterval(500);
    clock.AdvanceMs(400);  // wraps past zero
    EXPECT_FALSE(t.IsReady());
    clock.AdvanceMs(100);
    EXPECT_TRUE(t.IsReady());
}

}  // namespace
