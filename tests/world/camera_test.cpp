// The camera: free easing, a camera left standing keeping the thing it watches in view, first
// person, chase with its ground and roof limits and clipping, the timed chase, the projection
// and the listener.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ent_fixture.h"
#include "platform/recording_device.h"
#include "shell/render_helpers.h"
#include "world/camera.h"
#include "world/ent.h"
#include "world_fixture.h"

namespace {

using platform::kPi;

class CameraWorld : public EntWorld {
public:
    CameraWorld() : previous_device_(g_app.p_device), previous_host_(g_app.i_host_id) {
        g_app.p_device = &device;
        g_app.i_host_id = 1;
        camera = new CCamera();
        list.AddThing(camera);
    }
    ~CameraWorld() {
        list.DeleteAll();
        g_app.p_device = previous_device_;
        g_app.i_host_id = previous_host_;
    }
    // A plain visual: it keeps the angles it is given.
    CVisual* Parent(Vector3 pos, float dir) {
        auto* ent = new CVisual();
        ent->v_pos = pos;
        ent->f_dir = ent->f_target_dir = dir;
        list.AddThing(ent);
        camera->SetParent(ent);
        return ent;
    }
    // A plain visual standing there, for the camera to look at.
    CVisual* Thing(Vector3 pos) {
        auto* thing = new CVisual();
        thing->v_pos = pos;
        list.AddThing(thing);
        return thing;
    }
    // The game's projection: a quarter of pi high, 4:3.
    void Project() { camera->SetProjection(kPi / 4, 4.0f / 3.0f, 0.1f, 1000.0f); }
    // The view on the device is the inverse of the camera's own matrix.
    void ExpectViewInvertsCamera() {
        const Matrix product = camera->mat_camera * device.GetTransform(platform::TransformState::View);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1 : 0, 1e-4f) << r << c;
    }

    platform::RecordingDevice device;
    CCamera* camera = nullptr;

private:
    platform::Device* previous_device_;
    int32_t previous_host_;
};

}  // namespace

TEST(Camera, DefaultsAndUnsetFieldsStartAtZero) {
    CCamera camera;
    EXPECT_STREQ(camera.GetName(), "Main Camera");
    EXPECT_EQ(camera.i_type, kThingCamera);
    EXPECT_EQ(camera.i_sort_level, 30000);
    EXPECT_FLOAT_EQ(camera.f_direction, 0.5f);
    EXPECT_FLOAT_EQ(camera.f_roll, 0.03f);
    EXPECT_FLOAT_EQ(camera.f_target_heading, 0);
    EXPECT_FLOAT_EQ(camera.f_target_tilt, 0);
    EXPECT_FLOAT_EQ(camera.f_follow_heading, 0);
    EXPECT_FALSE(camera.b_look_pitch);
    EXPECT_TRUE(camera.b_fade_switch);
}

TEST(Camera, FreeEasesOnePercentPerStepAndConverges) {
    CameraWorld w;
    CCamera& c = *w.camera;
    c.v_target = Vector3(100, 0, 0);
    c.f_target_heading = 1.5f;
    c.f_target_tilt = 1.0f;
    w.Steps(1);
    EXPECT_NEAR(c.v_pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.f_direction, 0.52f, 1e-5f);  // 2 % of the heading difference
    EXPECT_NEAR(c.f_tilt, 0.01f, 1e-6f);
    w.ExpectViewInvertsCamera();
    w.Steps(1999);
    EXPECT_NEAR(c.v_pos.x, 100, 1e-3f);
    EXPECT_NEAR(c.f_direction, 1.5f, 1e-4f);
    EXPECT_NEAR(c.f_tilt, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c.mat_camera.m[3][0], c.v_pos.x);

    // Frozen, or without a host id, it does not move; then its f_dir follows f_direction.
    c.v_target = Vector3(0, 0, 0);
    c.b_frozen = 1;
    const Vector3 at = c.v_pos;
    w.Steps(5);
    EXPECT_EQ(c.v_pos, at);
    EXPECT_FLOAT_EQ(c.f_dir, c.f_direction);
    c.b_frozen = 0;
    g_app.i_host_id = 0;
    w.Steps(5);
    EXPECT_EQ(c.v_pos, at);
}

TEST(Camera, FreeTurnsTowardLookAtThing) {
    CameraWorld w;
    auto* target = new CEnt();
    target->SetPhysics(0);
    target->v_pos = Vector3(10, 0, 0);
    w.list.AddThing(target);
    w.camera->SetLookAt(target);
    const float heading = AngleFromXY(10, 0);
    w.camera->f_direction = heading - 0.1f;
    w.Steps(1);
    EXPECT_NEAR(w.camera->f_target_heading, heading, 1e-6f);
    EXPECT_NEAR(w.camera->f_direction, heading - 0.1f * 0.99f, 1e-5f);  // 1 % of the way a step
    EXPECT_NEAR(w.camera->f_target_tilt, 0.0f, 1e-6f);
}

// One step of the free camera, as scripts leave it: with a look-at thing the heading goes its
// look rate's share of the way (1 % a step) toward the thing as seen from where the eye stood,
// the short way round; the tilt eases toward the script's target tilt and the eye toward its
// target, both at the move rate. The angles are taken before the eye moves.
TEST(Camera, FreeCameraStepsByItsRates) {
    const struct {
        const char* what;
        Vector3 pos, target;
        bool look;
        Vector3 look_at;
        float heading, tilt, target_tilt, target_heading, move_rate, look_rate, turn_rate;
        float heading_after, tilt_after;
        Vector3 pos_after;
    } cases[] = {
        {"looking at a thing", {0, 6, 0}, {10, 6, 0}, true, {10, 0, 10}, 3.0f, 0.2f, 0.5f, 0, 1, 1, 2,
         3.0f - 0.01f * (3.0f - AngleFromXY(10, 10)), 0.203f, {0.1f, 6, 0}},
        {"the short way round", {0, 0, 0}, {0, 0, 0}, true, {1, 0, 10}, 6.2f, 0.0f, -0.4f, 0, 1, 1, 2,
         6.2f + 0.01f * (AngleFromXY(1, 10) + 2 * kPi - 6.2f), -0.004f, {0, 0, 0}},
        {"faster rates", {2, 0, 2}, {2, 4, 2}, true, {2, 0, 12}, 0.5f, 1.0f, 0.0f, 0, 3, 2, 2, 0.5f * 0.98f,
         0.97f, {2, 0.12f, 2}},
        {"nothing to look at", {0, 0, 0}, {0, 0, 0}, false, {}, 0.5f, 0.0f, 1.0f, 1.5f, 1, 1, 2, 0.52f, 0.01f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CameraWorld w;
        CCamera& cam = *w.camera;
        w.Project();
        CVisual* thing = w.Thing(c.look_at);
        cam.v_pos = c.pos;
        cam.v_target = c.target;
        cam.f_direction = c.heading;
        cam.f_tilt = c.tilt;
        cam.f_target_tilt = c.target_tilt;
        cam.f_target_heading = c.target_heading;
        cam.f_move_rate = c.move_rate;
        cam.f_look_turn_rate = c.look_rate;
        cam.f_turn_rate = c.turn_rate;
        if (c.look) cam.SetLookAt(thing);
        w.Steps(1);
        EXPECT_NEAR(cam.f_direction, c.heading_after, 2e-6f);
        EXPECT_NEAR(cam.f_tilt, c.tilt_after, 1e-6f);
        EXPECT_FLOAT_EQ(cam.f_target_tilt, c.target_tilt);
        EXPECT_NEAR(cam.v_pos.x, c.pos_after.x, 1e-6f);
        EXPECT_NEAR(cam.v_pos.y, c.pos_after.y, 1e-6f);
        EXPECT_NEAR(cam.v_pos.z, c.pos_after.z, 1e-6f);
        w.ExpectViewInvertsCamera();
    }
}

// A camera let go while it chases a thing it looks at, or let go after the player left it
// standing and it followed again, is a free camera of its rates: it turns 1 % of the way a step
// toward the thing however far the thing has moved off, and its tilt holds the chase's.
TEST(Camera, ACameraLetGoOfAChaseIsFree) {
    for (const bool stood_first : {false, true}) {
        SCOPED_TRACE(stood_first ? "left standing, then following again" : "chasing");
        CameraWorld w;
        CCamera& c = *w.camera;
        w.Project();
        CVisual* mower = w.Parent(Vector3(6, 0, 6), 0);
        c.SetLookAt(mower);
        c.v_pos = Vector3(6, 3, 0);
        c.SetOffset(-4, 2, 0.25f);
        c.SetThirdPerson(1);
        if (stood_first) {
            w.Steps(10);
            c.StandWatching(mower);
            w.Steps(10);
            c.SetParent(mower);
        }
        w.Steps(50);
        c.StopFollowing();
        mower->v_pos = Vector3(40, 0, 6);  // suddenly far to the side
        const float heading = c.f_direction, tilt = c.f_tilt;
        const Vector3 from = c.v_pos;
        w.Steps(1);
        const float toward = AngleFromXY(40 - from.x, 6 - from.z);
        EXPECT_NEAR(c.f_direction, LerpAngle(heading, toward, 0.01f), 1e-6f);
        EXPECT_NEAR(c.f_tilt, tilt, 1e-6f);
    }
}

// Where the point shows in the camera's view of a quarter of pi high, 4:3: -1 to 1 across and
// up the screen; 9 when it is behind the eye.
platform::Vector2 ViewOf(const CCamera& c, const Vector3& p) {
    const Vector3 d = p - c.v_pos;
    const Matrix& m = c.mat_camera;
    auto dot = [&](int row) { return d.x * m.m[row][0] + d.y * m.m[row][1] + d.z * m.m[row][2]; };
    const float depth = dot(2), t = std::tan(kPi / 8);
    if (depth <= 0) return {9, 9};
    return {dot(0) / (depth * t * 4.0f / 3.0f), dot(1) / (depth * t)};
}

// A camera left standing turns and tilts after the thing it looks at, a step behind at most
// half of each half of the view: a thing driving past below it, circling it, coming at it and
// going off beyond it, or suddenly elsewhere, stays in the middle half of the view.
TEST(Camera, StandingCameraKeepsItsLookAtThingInTheMiddleOfItsView) {
    const struct {
        const char* name;
        Vector3 start;
        Vector3 velocity;  // units a second; none: circling the point below the camera
        float start_heading;
    } paths[] = {
        {"driving past below", {-30, 0, 8}, {9, 0, 0}, AngleFromXY(-30, 8)},
        {"circling", {12, 0, 0}, {0, 0, 0}, AngleFromXY(12, 0)},
        {"coming at it and going on", {0, 0, -25}, {0, 0, 9}, kPi},
        {"suddenly behind it", {0, 0, -20}, {0, 0, 0}, 0.0f},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        CameraWorld w;
        CCamera& c = *w.camera;
        w.Project();
        CVisual* thing = w.Thing(path.start);
        c.v_pos = Vector3(0, 6, 0);
        c.f_direction = path.start_heading;
        c.f_tilt = 0.2f;
        c.StandWatching(thing);
        int worst_step = -1;
        float worst = 0;
        for (int step = 0; step < 600; ++step) {
            if (path.velocity == Vector3(0, 0, 0) && path.start.x != 0) {
                const float a = float(step) * 0.01f * 0.75f;
                thing->v_pos = Vector3(12 * std::cos(a), 0, 12 * std::sin(a));
            } else {
                thing->v_pos = thing->v_pos + path.velocity * 0.01f;
            }
            w.Steps(1);
            const platform::Vector2 at = ViewOf(c, thing->v_pos);
            const float off = std::max(std::fabs(at.x), std::fabs(at.y));
            if (off > worst) worst = off, worst_step = step;
        }
        EXPECT_LT(worst, 0.55f) << "at step " << worst_step;
        EXPECT_EQ(c.v_pos, Vector3(0, 6, 0)) << "it stands where it was left";
    }
}

TEST(Camera, FirstPersonSitsOnParentWithOffsetTwice) {
    CameraWorld w;
    w.Parent(Vector3(5, 1, 5), 0.2f)->f_direction = 0.3f;
    w.camera->SetOffset(0, 0.6f, 0);
    w.Steps(1);
    EXPECT_NEAR(w.camera->v_pos.y, 1.6f, 1e-5f);
    EXPECT_NEAR(w.camera->mat_camera.m[3][1], 2.2f, 1e-5f);
    EXPECT_NEAR(w.camera->f_direction, 0.3f + kPi, 1e-5f);
    EXPECT_FLOAT_EQ(w.camera->f_dir, 0.2f);
    w.ExpectViewInvertsCamera();
}

TEST(Camera, ChaseFollowsFromBehindAndConverges) {
    CameraWorld w;
    CVisual* parent = w.Parent(Vector3(6, 0, 6), 0);
    parent->f_direction = 0.5f;  // the camera heads toward 0.5 + pi
    CCamera& c = *w.camera;
    c.v_pos = Vector3(6, 1, 0);
    c.SetOffset(-3, 1, 0.25f);
    c.SetThirdPerson(1);
    c.f_direction = 3.0f;
    w.Steps(1);
    // Goal (6, 1, 3); 6 % of the way per step.
    EXPECT_NEAR(c.v_pos.z, 0.18f, 1e-5f);
    EXPECT_NEAR(c.v_pos.y, 1.0f, 1e-5f);
    EXPECT_NEAR(c.f_tilt, 0.25f * 0.12f, 1e-5f);
    EXPECT_NEAR(c.f_direction, 3.0f + (0.5f + kPi - 3.0f) * 0.06f, 1e-5f);
    w.ExpectViewInvertsCamera();
    w.Steps(400);
    EXPECT_NEAR(c.v_pos.x, 6, 1e-3f);
    EXPECT_NEAR(c.v_pos.z, 3, 1e-3f);
    EXPECT_NEAR(c.f_tilt, 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(c.f_target_tilt, c.f_tilt);

    // With a look-at thing the heading points at it at once.
    c.SetLookAt(parent);
    c.v_pos = Vector3(3, 1, 3);
    w.Steps(1);
    EXPECT_NEAR(c.f_direction, AngleFromXY(6 - c.v_pos.x, 6 - c.v_pos.z), 1e-5f);
}

TEST(Camera, ChaseGoalStaysAboveGroundAndBelowRoof) {
    CameraWorld w;
    CVisual* parent = w.Parent(Vector3(6, 0, 6), 0);
    CCamera& c = *w.camera;
    c.v_pos = Vector3(6, -3, 3);
    c.SetOffset(-3, -5, 0);
    c.SetThirdPerson(1);
    w.Steps(1);
    EXPECT_NEAR(c.v_target.y, 0.25f, 1e-6f);
    EXPECT_GE(c.v_pos.y, 0.25f);  // the eye itself is lifted too

    // A roof of absolute height 4 over the first tile: the goal goes 0.5 below it.
    ZoneFileData zone = SmallZone();
    zone.sub_zones[0].height_mode = 1;
    ASSERT_TRUE(w.map.LoadZoneBytes(WriteZoneFile(zone), "small"));
    w.terrain.SetMap(&w.map);
    parent->v_pos = Vector3(1.5f, 0, 4.5f);
    c.SetOffset(-3, 10, 0);
    c.v_pos = Vector3(1.5f, 3, 1.5f);
    w.Steps(1);
    EXPECT_NEAR(c.v_target.y, 3.5f, 1e-5f);
}

TEST(Camera, ClipStopsAtHighBlockedCellsOnly) {
    CameraWorld w;
    w.Block(5, 5);
    struct Case {
        Vector3 pos, move, out;
        bool ok;
    } cases[] = {
        {{4.5f, 0.0f, 5.5f}, {0.6f, 0, 0}, {0, 0, 0}, true},      // the floor (0) is at the camera's height
        {{4.5f, 1.0f, 5.5f}, {0.6f, 0, 0}, {0.6f, 0, 0}, true},   // above the floor: passes over
        {{5.5f, -1.0f, 4.5f}, {0.1f, 0, 0.6f}, {0, 0, 0}, true},  // x is tested at the moved z
        {{2.0f, 0.0f, 2.0f}, {0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, true},
    };
    for (const Case& k : cases) {
        Vector3 move = k.move;
        EXPECT_EQ(ClipCameraMove(&move, &k.pos, 0.01f), k.ok);
        EXPECT_EQ(move, k.out) << k.pos.x << "," << k.pos.y << "," << k.pos.z;
    }
}

TEST(Camera, ChaseBlockedByWallUnlessCollisionSuspended) {
    CameraWorld w;
    // The shed's walls (height 4) border the first tile, x < 3.
    ASSERT_TRUE(w.map.LoadZoneBytes(WriteZoneFile(SmallZone()), "small"));
    w.terrain.SetMap(&w.map);
    w.Parent(Vector3(5.5f, 0, 1.5f), kPi / 2);  // facing +x: the goal is 3 behind, at x = 2.5
    CCamera& c = *w.camera;
    c.v_pos = Vector3(4.5f, 3.5f, 1.5f);
    c.SetOffset(-3, 0, 0);
    c.SetThirdPerson(1);
    w.Steps(100);
    EXPECT_GE(c.v_pos.x, 3.0f);
    EXPECT_LT(c.v_pos.x, 3.2f);
    c.SuspendCollision(1000);
    w.Steps(100);
    EXPECT_LT(c.v_pos.x, 2.6f);
}

TEST(Camera, StuckRatioSkippedWhenGoalIsOnTheLookAtThing) {
    CameraWorld w;
    CVisual* parent = w.Parent(Vector3(6, 0.25f, 6), 0);
    CCamera& c = *w.camera;
    c.SetLookAt(parent);
    c.SetOffset(0, 0, 0);
    c.v_pos = Vector3(1, 0.25f, 1);
    c.SetThirdPerson(1);
    w.Steps(1);
    EXPECT_FALSE(c.b_no_clip);
    // With a real goal distance, falling 1.3 times behind suspends collision.
    c.SetOffset(-1, 0, 0);
    c.v_pos = Vector3(6, 0.25f, 0);
    w.Steps(1);
    EXPECT_TRUE(c.b_no_clip);
}

TEST(Camera, TimedChaseReturnsToFirstPerson) {
    CameraWorld w;
    CCamera& c = *w.camera;
    c.SetThirdPerson(1);
    EXPECT_TRUE(w.log.HasError("Third person isn't going to work without a follow target."));
    w.Parent(Vector3(6, 0, 6), 0);
    c.SetThirdPerson(1);
    c.SetTimedThirdPerson(200);
    w.Steps(19);
    EXPECT_TRUE(c.b_third_person);
    w.Steps(1);
    EXPECT_FALSE(c.b_third_person);
    EXPECT_FALSE(c.b_timed_third_person);
}

TEST(Camera, ProjectionEntries) {
    CameraWorld w;
    w.camera->v_pos = Vector3(0, 0, -5);
    w.camera->SetProjection(kPi / 4, 4.0f / 3.0f, 0.1f, 1000.0f);
    const Matrix p = w.device.GetTransform(platform::TransformState::Projection);
    const float y_scale = 1.0f / std::tan(kPi / 8);
    EXPECT_NEAR(p.m[0][0], y_scale * 0.75f, 1e-4f);
    EXPECT_NEAR(p.m[1][1], y_scale, 1e-4f);
    EXPECT_NEAR(p.m[2][2], 1000.0f / 999.9f, 1e-5f);
    EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
    EXPECT_NEAR(p.m[3][2], -0.1f * 1000.0f / 999.9f, 1e-5f);
    EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(p, w.camera->mat_projection);
    // The look-at view from (0, 0, -5) to the origin moves the eye to 0.
    const Matrix v = w.device.GetTransform(platform::TransformState::View);
    EXPECT_NEAR(v.m[3][2], 5.0f, 1e-5f);
}

TEST(Camera, ListenerFollowsPositionAndHeading) {
    CameraWorld w;
    w.StartSound();
    w.Parent(Vector3(3, 1, 4), kPi / 2);
    w.Steps(1);
    w.sound->Update();
    const platform::AudioListener& l = w.sound->Audio()->CommittedListener();
    EXPECT_NEAR(l.position.x, 3, 1e-5f);
    EXPECT_NEAR(l.position.z, 4, 1e-5f);
    EXPECT_NEAR(l.front.x, 1, 1e-5f);
    EXPECT_NEAR(l.front.z, 0, 1e-5f);
}
