/*
 * Tests the random helpers by feeding them scripted raw draws through ScopedRandom, and checks the
 * string hashes against worked values and the clamps on edge and NaN inputs.
 */
#include "shell/helpers.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/random.h"

namespace {

// a..b is the range asked for, draw the scripted raw value, expected the result.
struct RandomIntCase {
    int32_t a, b, draw, expected;
};

TEST(RandomInt, Table) {
    // Each result fits a + draw * (b - a + 1) / 32768: for 0..2147483647 the span is 2^31, and
    // 32767 * 2^31 / 32768 = 2147418112.
    const RandomIntCase cases[] = {
        {5, 5, 100, 5},       // equal ends: no draw
        {3, 0, 100, 0},       // b == 0
        {0, 9, 0, 0},         // lowest draw
        {0, 9, 32767, 9},     // top draw stays at b, never b + 1
        {1, 6, 16384, 4},     // 1 + 16384*6/32768 = 4
        {-10, 10, 32767, 10},
        {0, 2147483647, 32767, 2147418112},  // wide span does not wrap
    };
    for (const auto& c : cases) {
        // A new sequence and guard for each case, so every call sees only its own draw.
        const int32_t values[] = {c.draw};
        platform::SequenceRandom seq(std::begin(values), std::end(values));
        platform::ScopedRandom guard(&seq);
        EXPECT_EQ(RandomInt(c.a, c.b), c.expected) << c.a << ".." << c.b << " draw " << c.draw;
    }
}

TEST(RandomFloat, EndsAndDirection) {
    // Draw 0 gives 2 and draw 32767 gives exactly 4, so the float form reaches the top end.
    const int32_t values[] = {0, 32767, 16384};
    platform::SequenceRandom seq(std::begin(values), std::end(values));
    platform::ScopedRandom guard(&seq);
    EXPECT_FLOAT_EQ(RandomFloat(2, 4), 2.0f);
    EXPECT_FLOAT_EQ(RandomFloat(2, 4), 4.0f);
    EXPECT_FLOAT_EQ(RandomFloat(2, 2), 2.0f);
    // From 5 upward by at most the distance to 3.
    float v = RandomFloatBetween(5, 3);
    EXPECT_GE(v, 5.0f);
    EXPECT_LE(v, 7.0f);
}

TEST(Hashes, KnownValues) {
    // HashString shifts left by 2 and XORs in the next byte: (65 << 2) ^ 66 = 326. In
    // HashStringWeighted the bytes of "abc" weigh 0, 1 and 4, plus 128 each: 128 + 226 + 524 =
    // 878.
    EXPECT_EQ(HashString(""), 0);
    EXPECT_EQ(HashString("A"), 65);
    EXPECT_EQ(HashString("AB"), (65 << 2) ^ 66);
    // Bytes are signed: 0xE9 counts as -23.
    EXPECT_EQ(HashString("\xE9"), -23);
    EXPECT_EQ(HashStringWeighted(""), 0);
    EXPECT_EQ(HashStringWeighted("ab"), (0 * 97 + 128) + (1 * 98 + 128));
    EXPECT_EQ(HashStringWeighted("abc"), 128 + 226 + (4 * 99 + 128));
}

TEST(Clamps, IntAndFloat) {
    // ClampInt returns true only when it changed the value.
    int32_t v = 150;
    EXPECT_TRUE(ClampInt(&v, 0, 100));
    EXPECT_EQ(v, 100);
    v = 50;
    EXPECT_FALSE(ClampInt(&v, 0, 100));
    EXPECT_EQ(v, 50);
    v = -4;
    EXPECT_TRUE(ClampInt(&v, 0, 100));
    EXPECT_EQ(v, 0);
    float f = 1.5f;
    EXPECT_TRUE(ClampFloat(&f, 0, 1));
    EXPECT_EQ(f, 1.0f);
    // NaN of either sign, and negative infinity, go to the low end.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()}) {
        f = bad;
        EXPECT_TRUE(ClampFloat(&f, -2, 1));
        EXPECT_EQ(f, -2.0f);
    }
    f = -std::numeric_limits<float>::infinity();
    EXPECT_TRUE(ClampFloat(&f, -2, 1));
    EXPECT_EQ(f, -2.0f);
    // InRange includes both ends, while 1.01 is outside InRangeF's 0..1.
    EXPECT_TRUE(InRange(0, 0, 0));
    EXPECT_FALSE(InRangeF(1.01f, 0, 1));
}

}  // namespace
