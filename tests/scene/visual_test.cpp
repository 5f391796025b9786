/*
 * Tests how CVisual builds its world matrix: scale, then rotation, then position plus offset, and
 * base rotation before all of them. They also cover parent and look-at links, sort levels from
 * camera distance, billboards and render states. The helpers compare matrices element by element
 * and apply a matrix to a row-vector point.
 */
#include "scene/visual.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/recording_device.h"
#include "scene/camera_view.h"
#include "shell/app_context.h"
#include "support/scoped_state.h"

namespace {

using platform::Matrix;
using platform::RenderState;
using platform::Vector3;

// Compares each of the 16 elements within the tolerance and names the row and column of any that
// differ.
void ExpectMatrixNear(const Matrix& a, const Matrix& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " col " << c;
}

// Applies a matrix to a point (row vector).
Vector3 Apply(const Matrix& m, const Vector3& p) { return platform::Vec3TransformCoord(p, m); }

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CVisual, WorldMatrixScalesThenTurnsThenMoves) {
    CVisual v;
    v.v_pos = Vector3(10, 0, 5);
    v.v_offset = Vector3(0, 1, 0);
    v.SetScale(2, 2, 2);
    v.f_direction = float(M_PI / 2);  // RotY(+90): +x goes to -z
    v.UpdateWorldMatrix();
    // (1, 0, 0) -> scaled (2, 0, 0) -> turned (0, 0, -2) -> moved by position + offset.
    ExpectNear(Apply(v.mat_world, Vector3(1, 0, 0)), Vector3(10, 1, 3));
    // The offset moves only the drawing, not the position.
    EXPECT_EQ(v.v_pos, Vector3(10, 0, 5));
}

TEST(CVisual, RotationOrderWithAndWithoutScriptTilt) {
    CVisual v;
    v.f_direction = 0.3f;
    v.f_roll = 1.0f;
    v.f_tilt = 0.2f;
    v.UpdateWorldMatrix();
    // With no script tilt, the rotation is RotY(direction) * RotZ(roll) * RotX(tilt); with row
    // vectors the leftmost factor acts first.
    ExpectMatrixNear(v.mat_world, platform::MatrixRotationY(0.3f) * platform::MatrixRotationZ(1.0f) *
                                      platform::MatrixRotationX(0.2f));

    // A script tilt replaces tilt and roll, and comes before the heading.
    v.f_script_tilt = 0.5f;
    v.UpdateWorldMatrix();
    // With a script tilt the rotation is RotX(script tilt) * RotY(direction), and roll and tilt no
    // longer count; the next three steps zero them and expect the same matrix.
    const Matrix expected = platform::MatrixRotationX(0.5f) * platform::MatrixRotationY(0.3f);
    ExpectMatrixNear(v.mat_world, expected);
    v.f_roll = 0;
    v.f_tilt = 0;
    v.UpdateWorldMatrix();
    ExpectMatrixNear(v.mat_world, expected);
}

TEST(CVisual, BaseRotationComesFirst) {
    CVisual v;
    v.SetBaseRotation(0.7f, -0.4f);
    // SetBaseRotation stores RotY of its first argument times RotX of its second.
    ExpectMatrixNear(v.mat_base, platform::MatrixRotationY(0.7f) * platform::MatrixRotationX(-0.4f));
    v.SetScale(1, 3, 1);
    v.v_pos = Vector3(1, 2, 3);
    v.UpdateWorldMatrix();
    // The base rotation acts first, then the scale, then the move to v_pos.
    ExpectMatrixNear(v.mat_world, v.mat_base * platform::MatrixScaling(1, 3, 1) * platform::MatrixTranslation(1, 2, 3));
}

TEST(CVisual, SetParentWrapsHeadingsAndFollowsPosition) {
    struct Case { float in, out; };
    // A heading past 2π has one turn of 2π taken off: 7 becomes 0.7168 and -7 becomes -0.7168.
    // 12.6 becomes 6.3168, still above 2π, and 1 is left as it is. SetParent does this to the
    // parent's f_dir and f_target_dir and to the child's f_dir.
    const Case cases[] = {{7.0f, 0.7168145f}, {-7.0f, -0.7168145f}, {1.0f, 1.0f}, {12.6f, 12.6f - 2 * 6.2831855f}};
    for (const Case& c : cases) {
        CVisual parent, child;
        parent.f_dir = c.in;
        parent.f_target_dir = c.in;
        child.f_dir = c.in;
        child.SetParent(&parent);
        EXPECT_NEAR(parent.f_dir, c.out, 1e-5f) << c.in;
        EXPECT_NEAR(parent.f_target_dir, c.out, 1e-5f);
        EXPECT_NEAR(child.f_dir, c.out, 1e-5f);
    }
    CVisual parent, child;
    child.SetParent(&parent);
    parent.v_pos = Vector3(4, 5, 6);
    parent.f_direction = 2.0f;  // the orientation is not followed
    // Think copies the parent's position only and rebuilds mat_world, so the origin lands on (4,
    // 5, 6).
    child.Think();
    EXPECT_EQ(child.v_pos, Vector3(4, 5, 6));
    EXPECT_EQ(child.f_direction, 0.0f);
    ExpectNear(Apply(child.mat_world, Vector3()), Vector3(4, 5, 6));
}

TEST(CVisual, LinksAreClearedWhenTheTargetGoes) {
    CVisual child;
    {
        CVisual parent;
        child.SetParent(&parent);
        child.SetLookAt(&parent);
    }
    // The parent's destruction cleared both of the child's links to it.
    EXPECT_EQ(child.p_parent, nullptr);
    EXPECT_EQ(child.p_look_at, nullptr);
    child.Think();  // no parent any more: nothing to follow

    // A follower that goes first leaves nothing behind in its parent.
    CVisual parent;
    { CVisual follower; follower.SetParent(&parent); }
    // The parent outlives a follower destroyed first; this only has to run through.
    parent.v_pos = Vector3(1, 1, 1);
}

TEST(CVisual, SortByCameraDistance) {
    CCameraView camera;
    // Constructing the camera makes it the scene camera.
    ASSERT_EQ(SceneCamera(), &camera);
    camera.v_pos = Vector3(0, 50, 0);
    struct Case { Vector3 pos; int level; };
    // The level is 20000 minus ten times the horizontal distance, truncated, with height ignored.
    // (100, 0, 0) is 100 away and gives 19000; (3, 0, 4) is 5 away and gives 19950; 0.05 away
    // gives 19999.5, which truncates to 19999; 2500 away gives -5000.
    const Case cases[] = {{{100, 0, 0}, 19000}, {{0, 7, 2500}, -5000}, {{3, 0, 4}, 19950}, {{0.05f, 0, 0}, 19999}};
    for (const Case& c : cases) {
        CVisual v;
        v.v_pos = c.pos;
        v.SortByCameraDistance();
        EXPECT_EQ(v.i_sort_level, c.level);
        // Each sort also sets b_resort.
        EXPECT_EQ(v.b_resort, 1);
    }
    CVisual far;
    far.v_pos = Vector3(1e30f, 0, 0);
    far.SortByCameraDistance();
    EXPECT_LT(far.i_sort_level, 0);
}

TEST(CVisual, BillboardsFaceTheCamera) {
    CCameraView camera;
    camera.v_pos = Vector3(0, 0, 10);
    CVisual v;
    v.v_pos = Vector3(0, 0, 0);
    v.v_offset = Vector3(0, 9, 0);  // not used by billboards
    v.BillboardY();
    // BillboardY places the visual at v_pos without its offset; a camera straight along +z leaves
    // no turn.
    ExpectNear(Apply(v.mat_world, Vector3()), Vector3(0, 0, 0));
    camera.v_pos = Vector3(10, 0, 0);  // heading 1.57: RotY(1.57)
    v.BillboardY();
    ExpectMatrixNear(v.mat_world, platform::MatrixRotationY(1.57f), 1e-5f);

    // Billboard takes only the rotation of mat_camera and drops its (3, 3, 3) translation. It
    // applies the scale first and then moves the visual to v_pos.
    camera.mat_camera = platform::MatrixRotationY(0.5f) * platform::MatrixTranslation(3, 3, 3);
    v.SetScaleUniform(2);
    v.v_pos = Vector3(1, 2, 3);
    v.Billboard();
    ExpectMatrixNear(v.mat_world, platform::MatrixScaling(2, 2, 2) * platform::MatrixRotationY(0.5f) *
                                      platform::MatrixTranslation(1, 2, 3));
}

TEST(CVisual, RenderStatesAreSetAndRestored) {
    platform::RecordingDevice device;
    // Points g_app.p_device at the recording device for this scope and restores it afterwards.
    ScopedValue<platform::Device*> in_p_device(g_app.p_device, &device);
    CVisual v;
    v.i_fill_mode = 2;
    v.b_no_lighting = 1;
    // ApplyRenderStates sets the fill mode and turns lighting off only when the visual asks for
    // these.
    v.ApplyRenderStates();
    EXPECT_EQ(device.GetRenderState(RenderState::FillMode), 2u);
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 0u);
    // Render puts back fill mode 3 and lighting on. The plain visual below, which already has
    // these values, writes neither state.
    v.Render();
    EXPECT_EQ(device.GetRenderState(RenderState::FillMode), 3u);
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u);

    // Solid fill and lighting on: nothing is touched.
    device.ClearRecord();
    CVisual plain;
    // With b_rebuild_matrix set, Render rebuilds mat_world from v_pos, so the origin lands on (0,
    // 4, 0).
    plain.b_rebuild_matrix = 1;
    plain.v_pos = Vector3(0, 4, 0);
    plain.ApplyRenderStates();
    plain.Render();
    // ValuesSet lists the values written to a state since the record was cleared; empty means it
    // was never set.
    EXPECT_TRUE(device.ValuesSet(RenderState::FillMode).empty());
    EXPECT_TRUE(device.ValuesSet(RenderState::Lighting).empty());
    ExpectNear(Apply(plain.mat_world, Vector3()), Vector3(0, 4, 0));
}

}  // namespace
