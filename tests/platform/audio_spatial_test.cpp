/*
 * Checks SpatialMix, which turns a listener and a source into a gain and a pan, on settings where
 * a division or a normalisation could give NaN or infinity. It also checks MixToSideGains, which
 * splits a gain and pan into left and right gains.
 */
#include "platform/audio_spatial.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::AudioListener;
using platform::AudioMix;
using platform::AudioSource;
using platform::Vector3;

TEST(AudioSpatialTest, DegenerateSettingsGiveFiniteMixes) {
    struct Case {
        const char* what;
        AudioListener listener;
        AudioSource source;
        float gain, pan;
    } cases[] = {
        {"source at the listener", {}, {{0, 0, 0}, 8, 1e9f}, 1, 0},
        {"front along the top", {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}}, {{16, 0, 0}, 8, 1e9f}, 0.5f, 0},
        {"zero minimum distance", {}, {{3, 0, 0}, 0, 1e9f}, 0, 1},
        {"maximum below minimum", {}, {{0, 0, 40}, 8, 2}, 1, 0},
        {"unnormalised vectors", {{0, 0, 0}, {0, 0, 5}, {0, 3, 0}}, {{0, 0, -16}, 8, 1e9f}, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioMix mix = platform::SpatialMix(c.listener, c.source);
        // Asserted first, because every comparison with NaN is false, and a NaN would otherwise
        // fail only as a puzzling EXPECT_NEAR.
        ASSERT_TRUE(std::isfinite(mix.gain) && std::isfinite(mix.pan));
        EXPECT_NEAR(mix.gain, c.gain, 1e-6f);
        EXPECT_NEAR(mix.pan, c.pan, 1e-6f);
    }
}

TEST(AudioSpatialTest, TheNearSideKeepsTheGainAndTheFarSideFades) {
    float left = 0, right = 0;
    // Pan 0 leaves both sides at the gain; pan 0.25 keeps the right at the gain 1 and lowers the
    // left to 1 - 0.25 = 0.75; pan -1 keeps the left at 0.8 and silences the right.
    platform::MixToSideGains({0.5f, 0.0f}, &left, &right);
    EXPECT_FLOAT_EQ(left, 0.5f);
    EXPECT_FLOAT_EQ(right, 0.5f);
    platform::MixToSideGains({1.0f, 0.25f}, &left, &right);
    EXPECT_FLOAT_EQ(left, 0.75f);
    EXPECT_FLOAT_EQ(right, 1.0f);
    platform::MixToSideGains({0.8f, -1.0f}, &left, &right);
    EXPECT_FLOAT_EQ(left, 0.8f);
    EXPECT_FLOAT_EQ(right, 0.0f);
}

}  // namespace
