// Lightning: the path's points and ends, following a thing, and the camera-facing strips.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "ent_fixture.h"
#include "platform/random.h"
#include "platform/recording_device.h"
#include "world/lightning.h"

namespace {

class LightningWorld : public EntWorld {
public:
    LightningWorld() : previous_device_(g_app.p_device) { g_app.p_device = &device; }
    ~LightningWorld() {
        list.DeleteAll();
        g_app.p_device = previous_device_;
    }
    platform::RecordingDevice device;

private:
    platform::Device* previous_device_;
};

}  // namespace

TEST(Lightning, PointCountsAndEnds) {
    LightningWorld w;
    struct Case {
        float length;
        int points;
    } cases[] = {{10, 4}, {3, 2}, {2, 2}, {0, 2}, {100, 40}, {100000, CLightning::kMaxPoints}};
    for (const Case& c : cases) {
        CLightning bolt;
        bolt.v_start = Vector3(1, 2 + c.length, 3);
        bolt.v_end = Vector3(1, 2, 3);
        bolt.BuildPath();
        ASSERT_EQ(int(bolt.points.size()), c.points) << c.length;
        EXPECT_EQ(bolt.points.front(), bolt.v_start);
        EXPECT_EQ(bolt.points.back(), bolt.v_end);
    }
    // Length 10: the inner points start at 1/4 and 2/4 of the way, then jitter (at most 1/3)
    // and bow (at most 10 x 0.7 / 3) sideways, and lift only upward.
    for (int k = 0; k < 50; ++k) {
        CLightning bolt;
        bolt.v_start = Vector3(0, 10, 0);
        bolt.v_end = Vector3(0, 0, 0);
        bolt.BuildPath();
        for (int i = 1; i <= 2; ++i) {
            const Vector3& p = bolt.points[size_t(i)];
            const float along = 10 - 10 * float(i) / 4;
            EXPECT_GE(p.y, along);
            EXPECT_LE(p.y, along + 2.5f);
            EXPECT_LE(std::hypot(p.x, p.z), 0.34f * std::sqrt(2.0f) + 10 * 0.7f / 3) << i;
        }
    }
}

// Every draw comes from the game's random source, in the order of the path: per inner point the
// lift's chance, its height when lifted, then z and x; then the bow's size and angle.
TEST(Lightning, PathIsPinnedByTheGamesRandomSource) {
    LightningWorld w;
    CLightning bolt;
    bolt.v_start = Vector3(0, 0, 0);
    bolt.v_end = Vector3(10, 0, 0);  // 4 points, jitter up to 1/3, pieces of 2.5
    const int32_t draws[] = {
        1, 32767, 0, 32767,  // point 1: lifted (1 mod 3 is 1) by 2.5, z -1/3, x +1/3
        0, 32767, 0,         // point 2: not lifted (0 mod 3), z +1/3, x -1/3
        0, 0,                // bow: 0.7 of the largest, at angle 0 (all along x)
    };
    platform::SequenceRandom sequence(std::begin(draws), std::end(draws));
    platform::ScopedRandom scoped(&sequence);
    bolt.BuildPath();
    ASSERT_EQ(bolt.points.size(), 4u);
    const float third = 10 * 0.033333335f;
    const float bow = 10 * 0.33333334f * 0.7f;
    const Vector3 expected[] = {
        {0, 0, 0},
        {2.5f + third + std::sin(0.25f * 3.1415927f) * bow, 2.5f, -third},
        {5 - third + bow, 0, third},
        {10, 0, 0},
    };
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(bolt.points[k].x, expected[k].x, 1e-4f) << k;
        EXPECT_NEAR(bolt.points[k].y, expected[k].y, 1e-4f) << k;
        EXPECT_NEAR(bolt.points[k].z, expected[k].z, 1e-4f) << k;
    }
}

TEST(Lightning, EndFollowsAVisualEvery150Ms) {
    LightningWorld w;
    auto* bolt = new CLightning();
    w.list.AddThing(bolt);
    auto* target = new CVisual();
    target->v_pos = Vector3(3, 0, 4);
    bolt->i_follow_id = w.list.AddThing(target);
    bolt->Render();
    EXPECT_EQ(bolt->v_end, Vector3(0, 5, 0));  // not before the first 150 ms
    w.clock.AdvanceMs(150);
    bolt->Render();
    EXPECT_EQ(bolt->v_end, Vector3(3, 0, 4));
    EXPECT_EQ(bolt->points.back(), Vector3(3, 0, 4));

    // A thing without a place, or no thing at all, is not followed.
    auto* plain = new CThing();
    bolt->i_follow_id = w.list.AddThing(plain);
    target->v_pos = Vector3(9, 9, 9);
    w.clock.AdvanceMs(150);
    bolt->Render();
    EXPECT_TRUE(w.log.HasMessage("Lightning unable to find target."));
    EXPECT_EQ(bolt->v_end, Vector3(3, 0, 4));
    w.log.messages.clear();
    bolt->i_follow_id = 999;
    w.clock.AdvanceMs(150);
    bolt->Render();
    EXPECT_TRUE(w.log.HasMessage("Lightning unable to find target."));
}

TEST(Lightning, BeamStripFacesTheCamera) {
    const Matrix identity;
    CLightning::StripVertex v[4] = {};
    const Vector3 p0(0, 0, 0), p1(0, 1, 0);
    BuildBeamQuads(&identity, &identity, &identity, &v[0].pos, &v[0].u, int(sizeof v[0]), &p0, &p1, 0.25f, false);
    // A vertical segment on screen widens along the camera's right axis.
    const Vector3 expect[4] = {{-0.25f, 0, 0}, {0.25f, 0, 0}, {-0.25f, 1, 0}, {0.25f, 1, 0}};
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[k].pos.x, expect[k].x, 1e-6f) << k;
        EXPECT_NEAR(v[k].pos.y, expect[k].y, 1e-6f) << k;
        EXPECT_NEAR(v[k].pos.z, expect[k].z, 1e-6f) << k;
        EXPECT_FLOAT_EQ(v[k].u, uv[k][0]);
        EXPECT_FLOAT_EQ(v[k].v, uv[k][1]);
    }
    // A horizontal one widens along up.
    const Vector3 q1(2, 0, 0);
    BuildBeamQuads(&identity, &identity, &identity, &v[0].pos, nullptr, int(sizeof v[0]), &p0, &q1, 0.5f, false);
    EXPECT_NEAR(std::fabs(v[0].pos.y - v[1].pos.y), 1.0f, 1e-6f);
    EXPECT_NEAR(v[0].pos.x, 0, 1e-6f);
    EXPECT_NEAR(v[2].pos.x, 2, 1e-6f);

    // Screen-sized: one pixel at depth 10 of a 90-degree view 800 pixels wide.
    LightningWorld w;
    const Matrix projection = platform::MatrixPerspectiveFovLH(3.1415927f / 2, 1.0f, 0.1f, 100.0f);
    const Vector3 far_point(0, 0, 10);
    EXPECT_NEAR(GetPerspectiveWidthScale(&far_point, &identity, &projection), 10.0f / 800.0f, 1e-6f);
}

TEST(Lightning, RenderDrawsOneStripPerSegment) {
    LightningWorld w;
    CLightning bolt;
    bolt.v_start = Vector3(0, 20, 0);
    bolt.v_end = Vector3(0, 0, 0);
    bolt.BuildPath();
    w.device.ClearRecord();
    bolt.Render();
    ASSERT_EQ(w.device.Draws().size(), bolt.points.size() - 1);
    const auto& draw = w.device.Draws()[0];
    EXPECT_EQ(draw.stride, 20u);
    EXPECT_EQ(draw.fvf, CLightning::kFvf);
    EXPECT_EQ(draw.type, platform::PrimitiveType::TriangleStrip);
    EXPECT_EQ(draw.StateValue(platform::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.StateValue(platform::RenderState::AlphaTestEnable), 1u);
    EXPECT_EQ(draw.StateValue(platform::RenderState::AlphaRef), 8u);
    EXPECT_EQ(draw.StateValue(platform::RenderState::Lighting), 0u);
    EXPECT_EQ(w.device.GetRenderState(platform::RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(w.device.GetRenderState(platform::RenderState::Lighting), 1u);

    bolt.points.clear();
    bolt.Render();
    EXPECT_TRUE(w.log.HasError("Lightning path not initted yet, can't draw."));
}
