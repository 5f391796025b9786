// The camera functions through scripts: following a thing and letting go of it, and the free
// camera's easing rates.
#include <gtest/gtest.h>

#include "library_world.h"
#include "shell/render_helpers.h"
#include "world/camera.h"
#include "world/ent_item.h"
#include "world/weather.h"

using Lines = std::vector<std::string>;

TEST(CameraFunctions, FollowSitsOnTheThingAndZeroLetsGoWhereItIs) {
    LibraryWorld world;
    CEntItem* item = world.Run("");
    item->v_pos = {5, 0, 6};
    world.camera->v_target = {0, 1, 0};
    world.Run("CameraSetLerp(0.0);\nCameraSetFollow(" + std::to_string(item->i_id) + ");\n");
    EXPECT_EQ(world.camera->p_parent, item);
    world.Steps(1);
    EXPECT_FLOAT_EQ(world.camera->v_pos.x, 5.0f);  // rates do not hold back a following camera
    EXPECT_FLOAT_EQ(world.camera->v_pos.z, 6.0f);

    world.camera->v_target = {9, 0, 6};
    world.Run("CameraSetFollow(0);\nCameraSetLerp(100.0);\n");
    EXPECT_EQ(world.camera->p_parent, nullptr);
    world.Steps(1);  // from where it was, straight to its target at this rate
    EXPECT_FLOAT_EQ(world.camera->v_pos.x, 9.0f);
}

// A camera the player left standing, let go by a script, is the script's free camera: it turns
// toward the thing it looks at by its look rate's share a step and tilts toward the script's
// target tilt, instead of keeping the thing in the middle of its view.
TEST(CameraFunctions, ZeroMakesAStandingCameraTheScriptsFreeCamera) {
    LibraryWorld world;
    CEntItem* item = world.Run("");
    item->v_pos = {10, 0, 10};
    CCamera& camera = *world.camera;
    camera.v_pos = {0, 6, 0};
    camera.f_direction = 3.0f;
    camera.f_tilt = 0.2f;
    camera.StandWatching(item);
    world.Run("CameraSetFollow(0);\n");
    camera.f_target_tilt = 0.5f;
    for (int step = 0; step < 3; ++step) {
        const float heading = camera.f_direction, tilt = camera.f_tilt;
        world.Steps(1);
        EXPECT_NEAR(camera.f_direction, LerpAngle(heading, AngleFromXY(10, 10), 0.01f), 1e-6f);
        EXPECT_NEAR(camera.f_tilt, Lerp(tilt, 0.5f, 0.01f), 1e-6f);
    }
    EXPECT_EQ(camera.p_look_at, item);
}

TEST(CameraFunctions, RatesSetHowFastTheFreeCameraEases) {
    LibraryWorld world;
    world.camera->v_pos = {0, 1, 0};
    world.camera->v_target = {10, 1, 0};
    world.camera->f_target_tilt = 0.5f;
    world.Run("CameraSetLerp(0.0);\nCameraSetDirLerp(100.0);\n");
    world.camera->f_target_heading = 1.0f;
    world.Steps(3);
    EXPECT_FLOAT_EQ(world.camera->v_pos.x, 0.0f);  // frozen position and tilt
    EXPECT_FLOAT_EQ(world.camera->f_tilt, 0.0f);
    EXPECT_FLOAT_EQ(world.camera->f_direction, 1.0f);
    world.Run("CameraSetLerp(50.0);\n");
    world.Steps(1);
    EXPECT_FLOAT_EQ(world.camera->f_move_rate, 50.0f);
    EXPECT_NEAR(world.camera->v_pos.x, 7.5f, 1e-4f);  // two steps of half the remaining way
}

TEST(CameraFunctions, FollowRefusesIdsOfNoVisual) {
    LibraryWorld world;
    const int weather = world.list.AddThing(new CWeather());
    CEntItem* item = world.Run("");
    world.camera->SetParent(item);
    world.log.errors.clear();
    world.Run("CameraSetFollow(99);\nCameraSetFollow(" + std::to_string(weather) + ");\n");
    EXPECT_EQ(world.log.errors, (Lines{"CameraSetFollow> first parm 99 is invalid.",
                                       "CameraSetFollow> first parm " + std::to_string(weather) + " is invalid."}));
    EXPECT_EQ(world.camera->p_parent, item);
}
