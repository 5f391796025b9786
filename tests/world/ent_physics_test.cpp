// Entity physics: landings and bounces, resting, speed and thrust, slopes, clipping, wall
// bounce, rolling, the shadow matrix and the emitter clean-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ent_fixture.h"
#include "world/ent.h"

namespace {

using platform::kPi;

CEnt* AddEnt(EntWorld& w, float x, float y, float z) {
    auto* ent = new CEnt();
    ent->v_pos = Vector3(x, y, z);
    w.list.AddThing(ent);
    return ent;
}

class FakeEmitter : public CVisual {
public:
    FakeEmitter() { i_type = kThingParticleEmitter; }
};

}  // namespace

TEST(EntPhysics, DropFromOneLandsHardAtStep29AndBounces) {
    EntWorld w;
    w.StartSound();
    CEnt* ent = AddEnt(w, 6, 1, 6);
    ent->SetBounceSound(w.SoundFile("bump.wav").c_str());
    // The bounce-sound interval counts from the entity's creation.
    w.clock.AdvanceMs(100);
    // Before the landing the fall is free: y = 1 - 0.0025 k (k + 1) / 2.
    w.Steps(28);
    EXPECT_NEAR(ent->v_pos.y, -0.015f, 1e-4f);
    EXPECT_NEAR(ent->v_impulse.y, -0.07f, 1e-5f);
    EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 0);
    // Step 29 finds it within 0.05 of the ground at -0.07 per step: reflected with restitution
    // 0.5 to +0.035, less that step's gravity.
    w.Steps(1);
    EXPECT_NEAR(ent->v_impulse.y, 0.0325f, 1e-5f);
    EXPECT_NEAR(ent->v_pos.y, 0.0325f, 1e-4f);
    EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 1);
    // Still within 0.05: snapped back each step while the upward impulse dies away.
    w.Steps(1);
    EXPECT_NEAR(ent->v_impulse.y, 0.03f, 1e-5f);
    EXPECT_NEAR(ent->v_pos.y, 0.03f, 1e-4f);

    // A second hard landing within 300 ms stays silent; one after the interval plays again.
    ent->v_impulse.y = -0.2f;
    ent->v_pos.y = 0;
    w.Steps(1);
    EXPECT_NEAR(ent->v_impulse.y, 0.1f - 0.0025f, 1e-5f);
    EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 1);
    w.clock.AdvanceMs(300);
    ent->v_impulse.y = -0.2f;
    ent->v_pos.y = 0;
    w.Steps(1);
    EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 2);
}

TEST(EntPhysics, AtRestStaysOnTheGround) {
    EntWorld w;
    CEnt* ent = AddEnt(w, 6, 0, 6);
    ent->SetSpeed(0);
    for (int k = 0; k < 50; ++k) {
        w.Steps(1);
        // Gravity pulls it under by one step's worth; the next step snaps it back.
        ASSERT_NEAR(ent->v_pos.y, -0.0025f, 1e-6f) << "step " << k;
        ASSERT_NEAR(ent->v_impulse.y, -0.0025f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(ent->v_pos.x, 6);
    EXPECT_FLOAT_EQ(ent->v_pos.z, 6);
}

TEST(EntPhysics, SpeedRampsToTargetOnTheGroundAndThrustEases) {
    EntWorld w;
    CEnt* ent = AddEnt(w, 6, 0, 1);
    w.Steps(1);
    EXPECT_NEAR(ent->f_speed, 0.05f, 1e-6f);
    // The thrust is taken before the speed steps: none in the first step, then
    // (0, 0, 0.01 x 0.05) eased by 13 % of the difference per step.
    EXPECT_FLOAT_EQ(ent->v_force.z, 0);
    w.Steps(1);
    EXPECT_NEAR(ent->v_force.z, 0.0005f * 0.13f, 1e-8f);
    w.Steps(48);
    EXPECT_NEAR(ent->f_speed, 2.5f, 1e-4f);
    w.Steps(50);
    EXPECT_NEAR(ent->f_speed, 5.0f, 1e-4f);
    w.Steps(10);
    EXPECT_FLOAT_EQ(ent->f_speed, 5.0f);

    // In the air neither the speed nor the driven velocity changes.
    ent->v_pos.y = 5;
    const Vector3 force = ent->v_force;
    ent->f_speed = 1.0f;
    w.Steps(1);
    EXPECT_FLOAT_EQ(ent->f_speed, 1.0f);
    EXPECT_EQ(ent->v_force, force);
}

TEST(EntPhysics, SlopeSlidesOnlyWhereTheNormalBeatsFriction) {
    // Without a terrain the ground is at 0 and the normal is the one found last.
    EntWorld w(false);
    struct Case {
        float nx, ny;
        bool slides;
    } cases[] = {{0.5f, 0.8660254f, false}, {0.6f, 0.8f, false}, {0.8f, 0.6f, true}, {-0.8f, 0.6f, true}};
    for (const Case& c : cases) {
        SetSharedGroundNormal(Vector3(c.nx, c.ny, 0));
        CEnt* ent = AddEnt(w, 6, 0, 6);
        ent->SetSpeed(0);
        w.Steps(10);
        if (c.slides) {
            // (|n.x| x 0.015 - 0.01) more per step, downhill along the normal.
            const float per_step = std::fabs(c.nx) * 0.015f - 0.01f;
            EXPECT_NEAR(std::fabs(ent->v_impulse.x), 10 * per_step, 1e-5f) << c.nx;
            EXPECT_GT((ent->v_pos.x - 6) * c.nx, 0) << c.nx;
        } else {
            EXPECT_FLOAT_EQ(ent->v_impulse.x, 0) << c.nx;
            EXPECT_FLOAT_EQ(ent->v_pos.x, 6) << c.nx;
        }
        ent->b_kill = 1;
    }
    SetSharedGroundNormal(Vector3(0, 1, 0));
}

TEST(EntPhysics, ModeZeroOnlyTurns) {
    EntWorld w;
    CEnt* ent = AddEnt(w, 6, 3, 6);
    ent->SetPhysics(0);
    ent->SetTargetDirection(1.0f);
    w.Steps(1);
    EXPECT_FLOAT_EQ(ent->f_direction, kPi);  // the heading before this step's turn
    EXPECT_NEAR(ent->f_dir, 0.08f, 1e-6f);
    w.Steps(5);
    EXPECT_EQ(ent->v_pos, Vector3(6, 3, 6));
    EXPECT_FLOAT_EQ(ent->v_impulse.y, 0);
    EXPECT_TRUE(ent->b_rebuild_matrix);
}

TEST(EntPhysics, ClipByBlockedCellsAndTheMapEdge) {
    EntWorld w;
    w.Block(5, 5);  // the cell [5, 6) x [5, 6)
    struct Case {
        Vector3 pos, move;
        float margin;
        bool clear;
        Vector3 out;
    } cases[] = {
        {{4.5f, 0, 5.5f}, {1, 0, 0}, 0.25f, false, {0, 0, 0}},
        {{4.5f, 0, 5.5f}, {0.3f, 0, 0}, 0.25f, false, {0, 0, 0}},  // the margin reaches the cell
        {{4.5f, 0, 5.5f}, {0.2f, 0, 0}, 0.25f, true, {0.2f, 0, 0}},
        {{6.5f, 0, 5.5f}, {-1, 0, 0.1f}, 0.25f, false, {0, 0, 0.1f}},
        {{4.5f, 0, 4.5f}, {1, 0, 1}, 0.25f, false, {0, 0, 1}},  // x goes, z slides past
        {{5.5f, 0, 4.5f}, {0, 0, 0.6f}, 0.0f, false, {0, 0, 0}},
        {{11.5f, 0, 6}, {1, 0, 0}, 0.1f, false, {0, 0, 0}},  // past the edge at 12: all cancelled
        {{11.5f, 0, 6}, {0.5f, 0, 0.2f}, 0.0f, true, {0.5f, 0, 0.2f}},  // the edge itself is allowed
        {{0.2f, 0, 6}, {-0.5f, 0, 0}, 0.0f, false, {0, 0, 0}},
        {{6, 0, 11.8f}, {0, 0, 0.5f}, 0.0f, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 move = c.move;
        EXPECT_EQ(ClipMoveByBlocked(&move, &c.pos, 100.0f, c.margin), c.clear) << c.pos.x << "," << c.pos.z;
        EXPECT_EQ(move, c.out) << c.pos.x << "," << c.pos.z;
    }
}

// Driving on a ramp of slope 1/2 (y = x / 2 or y = z / 2) at full speed into a row or column
// of blocked cells: the heading holds, the entity rides the ground, stops short of the cells by
// its margin and stays there, and its tilt and roll ease toward the ramp's angle (atan 1/2) at
// 11 % per step; the flattened shadow stands along the ground normal.
TEST(EntPhysics, DrivesOverARampIntoBlockedCells) {
    const float ramp = std::atan(0.5f);
    struct Case {
        bool ramp_along_x;
        float heading;
        Vector3 start;
        int block_i, block_j;  // a column (j < 0) or a row (i < 0) of blocked cells
        int axis;              // 0: x, 2: z, the axis of travel
        float stop;            // the probe (position + margin) may not reach this
        float sign;            // the direction of travel along the axis
        float roll, tilt;      // where the angles settle
    } cases[] = {
        {true, 0.0f, {4.5f, 0, 1.5f}, -1, 6, 2, 6.0f, 1, ramp, 0},           // across the slope
        {true, kPi / 2, {1.5f, 0, 4.5f}, 8, -1, 0, 8.0f, 1, ramp, 0},        // up the slope
        {false, -kPi / 2, {10.5f, 0, 4.5f}, 2, -1, 0, 3.0f, -1, 0, -ramp},  // across, -x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        EntWorld w;
        const int corners = w.map.TilesAcross() + 1;
        for (int r = 0; r < corners; ++r)
            for (int col = 0; col < corners; ++col)
                w.map.heights[size_t(col + r * corners)] = 1.5f * float(c.ramp_along_x ? col : r);
        w.terrain.SetMap(&w.map);
        for (int k = 0; k < w.map.CellsAcross(); ++k) w.Block(c.block_i >= 0 ? c.block_i : k, c.block_j >= 0 ? c.block_j : k);
        auto ground = [&](const Vector3& p) { return 0.5f * (c.ramp_along_x ? p.x : p.z); };

        CEnt* ent = AddEnt(w, c.start.x, 0, c.start.z);
        ent->v_pos.y = ground(ent->v_pos);
        ent->f_radius = 0.4f;  // a margin of 0.2
        ent->SetShadowMode(1);
        ent->SetTargetDirection(c.heading);
        ent->f_dir = ent->f_target_dir;
        w.Steps(10);
        const float eased = 1 - std::pow(0.89f, 10.0f);
        EXPECT_NEAR(ent->f_roll, c.roll * eased, 1e-5f);
        EXPECT_NEAR(ent->f_tilt, c.tilt * eased, 1e-5f);

        w.Steps(389);
        const Vector3 before = ent->v_pos;
        w.Steps(1);
        const Vector3 at = ent->v_pos;
        const float along = c.axis == 0 ? at.x : at.z;
        // The last probe that passed ended at most one step (0.05 at speed 5) short of the cells.
        EXPECT_LT(c.sign * (along + c.sign * 0.2f - c.stop), 0.0f);
        EXPECT_GT(c.sign * (along + c.sign * 0.2f - c.stop), -0.05f);
        EXPECT_NEAR(c.axis == 0 ? at.z : at.x, c.axis == 0 ? c.start.z : c.start.x, 1e-4f);
        // Snapped to the ground where the step began, then one step of gravity.
        EXPECT_NEAR(at.y, ground(before) - 0.0025f, 1e-5f);
        EXPECT_FLOAT_EQ(ent->f_dir, c.heading);
        EXPECT_FLOAT_EQ(ent->f_direction, c.heading + kPi);
        EXPECT_FLOAT_EQ(ent->f_speed, 5.0f);
        EXPECT_NEAR(ent->f_roll, c.roll, 1e-5f);
        EXPECT_NEAR(ent->f_tilt, c.tilt, 1e-5f);
        const float n_along = -0.5f / std::sqrt(1.25f), n_up = 1 / std::sqrt(1.25f);
        EXPECT_NEAR(ent->mat_shadow.m[1][0] / ent->mat_shadow.m[1][1], c.ramp_along_x ? n_along / n_up : 0, 1e-5f);
        EXPECT_NEAR(ent->mat_shadow.m[1][2] / ent->mat_shadow.m[1][1], c.ramp_along_x ? 0 : n_along / n_up, 1e-5f);

        // Held at the cells.
        w.Steps(50);
        EXPECT_EQ(ent->v_pos.x, at.x);
        EXPECT_EQ(ent->v_pos.z, at.z);
    }
}

// An entity held still asks for the ground at the same point every step; what it finds must
// follow the tile when the tile is made again, and a terrain put in the old one's place.
TEST(EntPhysics, AnEntityHeldStillFollowsItsTileWhenItChanges) {
    EntWorld w;
    CEnt* ent = AddEnt(w, 4.5f, 0, 4.5f);
    ent->SetSpeed(0);
    w.Steps(5);
    EXPECT_NEAR(ent->v_pos.y, -0.0025f, 1e-6f);
    // Tile (1, 1) raised to 2 at every corner.
    const int corners = w.map.TilesAcross() + 1;
    for (int r : {1, 2})
        for (int c : {1, 2}) w.map.heights[size_t(c + r * corners)] = 2.0f;
    w.terrain.FillTile(1, 1);
    w.Steps(1);
    EXPECT_NEAR(ent->f_ground_height, 2.0f, 1e-6f);
    EXPECT_EQ(ent->v_pos.x, 4.5f);

    // Another terrain of a flat zone in the context's place.
    CMap flat;
    flat.Generate(4, 4, 3.0f, 3.0f);
    auto other = std::make_unique<CTerrain>();
    other->SetMap(&flat);
    g_app.p_terrain = other.get();
    w.Steps(1);
    EXPECT_FLOAT_EQ(ent->f_ground_height, 0.0f);
    g_app.p_terrain = &w.terrain;
    w.Steps(1);
    EXPECT_NEAR(ent->f_ground_height, 2.0f, 1e-6f);
}

TEST(EntPhysics, ClipByBlockTypes) {
    EntWorld w;
    w.Block(5, 5);
    struct Case {
        Vector3 pos, move;
        bool clear;
        Vector3 out;
    } cases[] = {
        // Free both ways.
        {{2, 0, 2}, {0.1f, 0, 0.1f}, true, {0.1f, 0, 0.1f}},
        // Toward the block on +x: move.x cleared, and with no z part the result stays true.
        {{4.5f, 0, 5.5f}, {0.4f, 0, 0}, true, {0, 0, 0}},
        // Into the block itself: both cleared, again reported free.
        {{4.5f, 0, 5.5f}, {1, 0, 0}, true, {0, 0, 0}},
        // Away from a block on the -x side: x kept, z never tested, a clip after 10 passes.
        {{6.1f, 0, 5.5f}, {0.1f, 0, 0.3f}, false, {0.1f, 0, 0.3f}},
        // Toward the block on +z: move.z cleared, reported.
        {{5.5f, 0, 4.6f}, {0, 0, 0.3f}, false, {0, 0, 0}},
        // Away from it on -z: the neighbour still counts as a clip.
        {{5.5f, 0, 6.1f}, {0, 0, 0.1f}, false, {0, 0, 0.1f}},
        // The map edge does not stop this mode: cells outside the grid are free.
        {{11.9f, 0, 6}, {0.5f, 0, 0}, true, {0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 move = c.move;
        EXPECT_EQ(ClipMoveByBlockTypes(&move, &c.pos, 100.0f, 0.25f), c.clear) << c.pos.x << "," << c.pos.z;
        EXPECT_EQ(move, c.out) << c.pos.x << "," << c.pos.z;
    }
}

TEST(EntPhysics, WallBounceReversesHeadingAndForceOnlyWhenSet) {
    for (int bounce : {0, 1}) {
        EntWorld w;
        CEnt* ent = AddEnt(w, 11.9f, 0, 6);
        ent->SetSpeed(0);
        ent->i_wall_bounce = bounce;
        ent->SetTargetDirection(kPi / 2);
        ent->f_dir = kPi / 2;
        ent->v_force = Vector3(0.5f, 0, 0);
        w.Steps(1);
        EXPECT_FLOAT_EQ(ent->v_pos.x, 11.9f) << bounce;
        EXPECT_FLOAT_EQ(ent->v_move.x, 0) << bounce;
        EXPECT_FLOAT_EQ(ent->v_move.z, 0) << bounce;
        if (bounce) {
            EXPECT_NEAR(ent->f_dir, 1.5f * kPi, 1e-5f);
            EXPECT_NEAR(ent->f_target_dir, 1.5f * kPi, 1e-5f);
            EXPECT_LT(ent->v_force.x, 0);
        } else {
            EXPECT_NEAR(ent->f_dir, kPi / 2, 1e-5f);
            EXPECT_GT(ent->v_force.x, 0);
        }
    }
}

TEST(EntPhysics, ModeTwoBouncesOffAReportedClipThatClearedNothing) {
    EntWorld w;
    w.Block(5, 5);
    CEnt* ent = AddEnt(w, 6.1f, 0, 5.5f);  // just past the block's +x side
    ent->SetPhysics(2);
    ent->SetSpeed(0);
    ent->f_radius = 0.5f;  // margin 0.25
    ent->i_wall_bounce = 1;
    ent->SetTargetDirection(kPi / 2);
    ent->f_dir = kPi / 2;
    ent->v_force = Vector3(0.05f, 0, 0);
    w.Steps(1);
    // Moving away keeps the move, yet the clip is reported: the heading and force reverse.
    EXPECT_GT(ent->v_pos.x, 6.1f);
    EXPECT_NEAR(ent->f_dir, 1.5f * kPi, 1e-5f);
    EXPECT_LT(ent->v_force.x, 0);
}

TEST(EntPhysics, RollingRateFromRadius) {
    EntWorld w;
    struct Case {
        float radius, factor, rate;
    } cases[] = {{2, 1, 42}, {2, 2, 84}, {12.5f, 1, 0.001f}, {20, 3, 0.003f}};
    for (const Case& c : cases) {
        CEnt* ent = AddEnt(w, 6, 10, 6);
        ent->SetPhysics(3);  // physics without clipping
        ent->b_roll = 1;
        ent->f_radius = c.radius;
        ent->f_roll_factor = c.factor;
        ent->v_force = Vector3(0.5f, 0, 0.2f);
        w.Steps(1);
        EXPECT_NEAR(ent->f_roll, c.rate * 0.5f * 0.01f, 1e-6f) << c.radius;
        EXPECT_NEAR(ent->f_tilt, c.rate * 0.2f * 0.01f, 1e-6f) << c.radius;
        ent->b_kill = 1;
    }
}

TEST(EntPhysics, ShadowMatrixFlattensAndShrinksWithHeight) {
    EntWorld w;
    CEnt* ent = AddEnt(w, 6, 3, 6);
    ent->SetShadowMode(1);
    ent->SetScale(2, 2, 2);
    ent->f_tilt = 0.3f;
    w.Steps(1);
    const float y = ent->v_pos.y;
    const float f = 1 - y / 30.0f;
    // Heading 0 gives the model a half turn; the ground is flat, so no tilt in the shadow.
    EXPECT_NEAR(ent->mat_shadow.m[0][0], -2 * f, 1e-5f);
    EXPECT_NEAR(ent->mat_shadow.m[1][1], 0.02f, 1e-6f);
    EXPECT_NEAR(ent->mat_shadow.m[2][2], -2 * f, 1e-5f);
    EXPECT_NEAR(ent->mat_shadow.m[3][0], 6, 1e-5f);
    EXPECT_NEAR(ent->mat_shadow.m[3][1], 0.03f, 1e-6f);
    // The entity's own look is restored.
    EXPECT_EQ(ent->v_scale, Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(ent->f_tilt, 0.3f);

    // Exactly at height 0 (no gravity to pull it under) the shadow keeps its full size.
    w.map.header.gravity = 0;
    ent->v_pos.y = 0;
    ent->v_impulse = Vector3(0, 0, 0);
    w.Steps(1);
    ASSERT_FLOAT_EQ(ent->v_pos.y, 0);
    EXPECT_NEAR(std::fabs(ent->mat_shadow.m[0][0]), 2, 1e-5f);
}

TEST(EntPhysics, PlaySoundAtNeedsManagerAndLoadableFile) {
    EntWorld w;
    const Vector3 at(1, 2, 3);
    EXPECT_EQ(PlaySoundAt(&at, "whatever.wav", 1), 0u);
    EXPECT_EQ(w.list.p_first, nullptr);
    w.StartSound();
    w.output->failing_files.insert(w.SoundFile("broken.wav"));
    EXPECT_EQ(PlaySoundAt(&at, w.files.File("broken.wav").c_str(), 1), 0u);
    ASSERT_NE(w.list.p_first, nullptr);
    EXPECT_TRUE(w.list.p_first->p_thing->b_kill);  // no sound thing stays behind
    EXPECT_NE(PlaySoundAt(&at, w.SoundFile("fine.wav").c_str(), 1), 0u);
    EXPECT_EQ(w.output->Count(platform::AudioEvent::PlayClip), 1);
}

TEST(EntPhysics, KillAttachedChildrenTakesOnlyTheOwnersEmitters) {
    EntWorld w;
    CEnt* owner = AddEnt(w, 1, 0, 1);
    CEnt* other = AddEnt(w, 2, 0, 2);
    auto* mine = new FakeEmitter();
    auto* theirs = new FakeEmitter();
    auto* loose = new FakeEmitter();
    w.list.AddThing(mine);
    w.list.AddThing(theirs);
    w.list.AddThing(loose);
    mine->SetParent(owner);
    theirs->SetParent(other);
    KillAttachedChildren(&w.list, owner);
    EXPECT_TRUE(mine->b_kill);
    EXPECT_EQ(mine->p_parent, nullptr);
    EXPECT_FALSE(theirs->b_kill);
    EXPECT_EQ(theirs->p_parent, other);
    EXPECT_FALSE(loose->b_kill);
    // While the list deletes everything nothing is touched.
    w.list.b_deleting = 1;
    KillAttachedChildren(&w.list, other);
    EXPECT_FALSE(theirs->b_kill);
    w.list.b_deleting = 0;
}
