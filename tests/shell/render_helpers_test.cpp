/*
 * Pins the shell's math, geometry, formatting and fog helpers and Material to fixed input and
 * output pairs. Fog and Material write to a RecordingDevice that DeviceInContext installs in g_app
 * for one test, and the checks read the recorded states back.
 */
#include "shell/render_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/recording_device.h"
#include "shell/app_context.h"
#include "shell/material.h"

namespace {

TEST(RenderHelpers, LerpAndLerpVec3) {
    // Lerp(a, b, t) is a + (b - a) * t: 2 + 2 × 0.25 = 2.5, and t = 1 gives b even when b < a.
    EXPECT_FLOAT_EQ(Lerp(2, 4, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Lerp(4, 2, 1.0f), 2.0f);
    Vector3 out;
    LerpVec3(&out, Vector3(0, 10, -4), Vector3(2, 0, 4), 0.5f);
    EXPECT_EQ(out, Vector3(1, 5, 0));
}

TEST(RenderHelpers, LerpAngleTakesTheShorterArc) {
    struct Case { float a, b, t, expected; };
    // In the first two cases the smaller angle is lifted by 2π, so the blend crosses zero by the
    // short 0.18 rad arc, and the result is not wrapped back below 2π. The last two gaps are short
    // and blend directly.
    const Case cases[] = {
        {6.2f, 0.1f, 0.5f, 6.2f - 0.5f * (6.2f - (0.1f + 6.2831855f))},  // through 2 pi, not wrapped
        {0.1f, 6.2f, 0.5f, (0.1f + 6.2831855f) - 0.5f * ((0.1f + 6.2831855f) - 6.2f)},
        {1.0f, 2.0f, 0.5f, 1.5f},
        {3.0f, 1.0f, 0.25f, 2.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LerpAngle(c.a, c.b, c.t), c.expected) << c.a << " " << c.b;
    EXPECT_NEAR(LerpAngle(6.2f, 0.1f, 0.5f), 6.2916f, 1e-3);
}

TEST(RenderHelpers, StepTowardStopsExactlyAtTarget) {
    float v = 0;
    // Each call moves at most the step toward the target. The third call would reach 1.2, so it is
    // clamped to exactly 1.
    StepToward(&v, 1, 0.4f);
    EXPECT_FLOAT_EQ(v, 0.4f);
    StepToward(&v, 1, 0.4f);
    EXPECT_FLOAT_EQ(v, 0.8f);
    StepToward(&v, 1, 0.4f);
    EXPECT_EQ(v, 1.0f);
    StepToward(&v, -1, 5);
    EXPECT_EQ(v, -1.0f);
}

TEST(RenderHelpers, AngleFromXYQuadrants) {
    struct Case { float x, y, expected; };
    // Angles run from +y toward +x: (0,1) is 0, (1,0) is a quarter turn and (0,-1) is a half turn.
    // The axis cases pin the rounded 1.57 and 4.71 rather than exact multiples of π, within
    // EXPECT_FLOAT_EQ's few-ulp tolerance.
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 0}, {0, -1, 3.1415925f}, {1, 0, 1.57f}, {-1, 0, 4.71f},
        {1, 1, std::atan(1.0f)},
        {1, -1, 3.1415925f - std::atan(1.0f)},
        {-1, -2, 3.1415925f + std::atan(0.5f)},
        {-2, 1, 6.28f - std::atan(2.0f)},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(AngleFromXY(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(RenderHelpers, ApproxDistances) {
    // This is an estimate, not the true length: (3, 4) gives 6 where the hypotenuse is 5. Signs
    // are ignored, and a point on an axis gives its exact length.
    EXPECT_EQ(ApproxDistance2D(3, 4), 6);
    EXPECT_EQ(ApproxDistance2D(-3, 4), 6);
    EXPECT_EQ(ApproxDistance2D(100, 0), 100);
    // Hand value: a = b = 16: 32 - 8 - 4 + 1.
    EXPECT_EQ(ApproxDistance2D(16, -16), 21);
    // No overflow on the most negative value.
    EXPECT_GT(ApproxDistance2D(INT32_MIN + 1, 0), 0);
    // (3, 4, 12): largest 12288, middle 4096, smallest 3072: (12288 + 11*128 + 768) >> 10 = 14.
    EXPECT_FLOAT_EQ(ApproxDistance3D(3, -4, 12), 14.0f);
    EXPECT_FLOAT_EQ(ApproxDistance3D(0, 0, 0), 0.0f);
}

TEST(RenderHelpers, RayHitsTriangle) {
    const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case { Vector3 origin, direction; bool hit; };
    // A hit counts anywhere on the line through the origin, in both directions and for any length
    // of direction. Each case runs again with b and c swapped, so winding must not matter.
    const Case cases[] = {
        {{0.2f, 0.2f, -5}, {0, 0, 1}, true},
        {{0.2f, 0.2f, 5}, {0, 0, 1}, true},     // behind the origin still counts
        {{0.2f, 0.2f, 5}, {0, 0, -3}, true},    // direction not normalised
        {{0.8f, 0.8f, -5}, {0, 0, 1}, false},   // beyond the hypotenuse
        {{-0.1f, 0.2f, -5}, {0, 0, 1}, false},
        {{0.2f, 0.2f, -5}, {1, 0, 0}, false},   // parallel
    };
    for (const Case& k : cases) {
        EXPECT_EQ(RayHitsTriangle(k.origin, k.direction, a, b, c), k.hit);
        EXPECT_EQ(RayHitsTriangle(k.origin, k.direction, a, c, b), k.hit) << "corner order";
    }
}

TEST(RenderHelpers, PointInTriangleAndClosestPoint) {
    const Vector3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    EXPECT_TRUE(PointInTriangle(Vector3(0.5f, 0.5f, 0), a, b, c));
    EXPECT_FALSE(PointInTriangle(Vector3(1.5f, 1.5f, 0), a, b, c));
    // This point lies over the triangle but 3 units off its plane, and that alone puts it outside.
    EXPECT_FALSE(PointInTriangle(Vector3(0.5f, 0.5f, 3), a, b, c));

    Vector3 out;
    // Points beyond either end clamp to that end. Otherwise the result is the foot of the
    // perpendicular.
    ClosestPointOnSegment(&out, Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(9, 3, 0));
    EXPECT_EQ(out, Vector3(4, 0, 0));
    ClosestPointOnSegment(&out, Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(-2, 3, 0));
    EXPECT_EQ(out, Vector3(0, 0, 0));
    ClosestPointOnSegment(&out, Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(1.5f, 7, 0));
    EXPECT_EQ(out, Vector3(1.5f, 0, 0));
}

TEST(RenderHelpers, FormatVec3AndConstants) {
    // Each value gets four decimals, rounded, so 0.12345 prints as 0.1235.
    EXPECT_EQ(std::string(FormatVec3(1, -2.5f, 0.12345f)), "X: 1.0000 Y: -2.5000 Z: 0.1235");
    EXPECT_EQ(g_vec_up, Vector3(0, 1, 0));
    EXPECT_EQ(g_vec_zero, Vector3(0, 0, 0));
}

// Puts a recording device in the context for one test.
struct DeviceInContext {
    platform::RecordingDevice device;
    // Members initialise before the constructor body runs, so previous holds the old device before
    // the swap. The destructor restores it when the test's scope ends.
    platform::Device* previous = g_app.p_device;
    DeviceInContext() { g_app.p_device = &device; }
    ~DeviceInContext() { g_app.p_device = previous; }
};

TEST(RenderHelpers, SetupFogLinearAndExponential) {
    using platform::RenderState;
    DeviceInContext in;
    SetupFog(0xFF102030, 3, 5.0f, 50.0f);
    const platform::Device& d = in.device;
    EXPECT_EQ(d.GetRenderState(RenderState::FogEnable), 1u);
    EXPECT_EQ(d.GetRenderState(RenderState::FogColor), 0xFF102030u);
    EXPECT_EQ(d.GetRenderState(RenderState::FogTableMode), 3u);
    EXPECT_FLOAT_EQ(d.GetRenderStateFloat(RenderState::FogStart), 5.0f);
    EXPECT_FLOAT_EQ(d.GetRenderStateFloat(RenderState::FogEnd), 50.0f);
    EXPECT_FLOAT_EQ(d.GetRenderStateFloat(RenderState::FogDensity), 1.0f);  // untouched default

    // Mode 2 stores a density, 0.66 for these arguments, where mode 3 stored a start and an end.
    SetupFog(0, 2, 1, 2);
    EXPECT_EQ(d.GetRenderState(RenderState::FogTableMode), 2u);
    EXPECT_FLOAT_EQ(d.GetRenderStateFloat(RenderState::FogDensity), 0.66f);
    EXPECT_FLOAT_EQ(d.GetRenderStateFloat(RenderState::FogEnd), 50.0f);  // exponential leaves the range
}

TEST(Material, DefaultsReachTheDevice) {
    DeviceInContext in;
    Material material;
    // A default Material applies with diffuse red and alpha at 1, ambient green at 0.5, black
    // specular and emissive with opaque alpha, and power 1.
    EXPECT_TRUE(material.Apply(&in.device));
    const platform::MaterialDesc m = in.device.GetMaterial();
    EXPECT_EQ(m.diffuse.r, 1.0f);
    EXPECT_EQ(m.diffuse.a, 1.0f);
    EXPECT_EQ(m.ambient.g, 0.5f);
    EXPECT_EQ(m.ambient.a, 1.0f);
    EXPECT_EQ(m.specular.r, 0.0f);
    EXPECT_EQ(m.specular.a, 1.0f);
    EXPECT_EQ(m.emissive.b, 0.0f);
    EXPECT_EQ(m.power, 1.0f);

    material.SetSpecular(1, 1, 1, 1);
    material.SetPower(22);
    material.Apply(&in.device);
    EXPECT_EQ(in.device.GetMaterial().specular.g, 1.0f);
    EXPECT_EQ(in.device.GetMaterial().power, 22.0f);
    // Apply still reports success when it is given no device.
    EXPECT_TRUE(material.Apply(nullptr));
}

}  // namespace
