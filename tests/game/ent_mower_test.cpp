// The player's mower on a small flat zone: engine states and their sounds, keys, camera modes,
// the camera left standing with L, steering, mowing the "Mow" sub-zone with its progress,
// health, touches and the height blow-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/ent_mower.h"
#include "script/script_engine.h"
#include "scriptlib/function_index.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "sound/sound_manager.h"
#include "particles/particle_emitter.h"
#include "support/utf16_file.h"
#include "ui/message.h"
#include "ui/pic_meter.h"
#include "support/scoped_state.h"
#include "world/camera.h"
#include "world/ent_fixture.h"
#include "world/ent_item.h"

namespace {

// The ent world (4 x 4 tiles of size 3, 3 x 3 cells a tile) with a camera, the input object,
// and a sub-zone "Mow" over the tiles (1, 1), (2, 1) and (1, 2): 27 cells.
class MowerTest : public ::testing::Test {
protected:
    MowerTest() : previous_input_(g_app.p_input), previous_camera_(g_app.p_camera) {
        for (const char* name : {"roll", "pop", "drop", "fall", "mow_stop1", "mow_loop1", "mow_start1", "fire",
                                 "explode"})
            world.files.Write(std::string("sound/") + name + ".wav", "sound");
        for (const char* name : {"smoke", "grass", "damage_smoke", "fire_mower"})
            world.files.Write(std::string("script/") + name + ".pss",
                              std::string("ParticleSystem \"") + name +
                                  "\" 1.0 {\n  Position = XYZ(0, 0, 0)\n  EventSequence \"A\" {\n"
                                  "    LifeTime = 1\n    EmitRate = 10\n    NumParticles = 10\n  }\n}\n");
        world.StartSound();
        g_app.p_input = &input;
        camera = new CCamera;
        world.list.AddThing(camera);
        g_app.p_camera = camera;
    }
    ~MowerTest() override {
        world.list.DeleteAll();
        g_app.p_input = previous_input_;
        g_app.p_camera = previous_camera_;
    }
    void AddMowZone(int cell_count = 27) {
        SubZoneRecord mow;
        std::snprintf(mow.name, sizeof mow.name, "Mow");
        mow.cell_count = cell_count;
        SubZoneRecord other;
        std::snprintf(other.name, sizeof other.name, "Shed");
        world.map.p_sub_manager->Assign(SubZoneSectionHeader{}, {other, mow});
        for (auto [tc, tr] : {std::pair{1, 1}, {2, 1}, {1, 2}})
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) world.map.GetCell(tc * 3 + i, tr * 3 + j)->sub_zone = 1;
        world.map.GetCell(0, 0)->sub_zone = 0;
    }
    CEntMower* MakeMower() {
        mower = new CEntMower;
        world.list.AddThing(mower);
        return mower;
    }
    // Puts the mower on the ground at the centre of a tile.
    void PlaceOnTile(int column, int row) {
        mower->v_pos = {column * 3.0f + 1.5f, 0.0f, row * 3.0f + 1.5f};
        mower->v_move = {0, 0, 0};
        mower->f_ground_height = 0.0f;
    }
    void Hold(int vk, bool held) {
        input.vkeys[size_t(vk)].b_held = held;
        input.vkeys[size_t(vk)].b_pressed = held;
    }
    // One step with the virtual key (or key code) pressed in it.
    void PressVK(int vk) {
        input.vkeys[size_t(vk)].b_pressed = 1;
        world.Steps(1);
        input.vkeys[size_t(vk)].b_pressed = 0;
    }
    void PressKey(uint8_t code) {
        input.key_edge[code].pressed = 1;
        world.Steps(1);
        input.key_edge[code].pressed = 0;
    }
    void RunEngine() {
        world.Steps(271);
        ASSERT_EQ(mower->i_engine_state, kEngineRunning);
    }
    // The sounds played, in order, as "file xN" (N the further plays).
    std::vector<std::string> Plays(const std::string& filter) const {
        std::vector<std::string> out;
        for (size_t k = 0; k < world.output->events.size(); ++k) {
            const auto& e = world.output->events[k];
            if (e.kind != platform::AudioEvent::PlayClip || e.path.find(filter) == std::string::npos) continue;
            out.push_back(e.path.substr(e.path.find_last_of("/\\") + 1) + " x" + std::to_string(e.loops));
        }
        return out;
    }

    // The emitters following the mower, by particle script.
    std::vector<CParticleEmitter*> Emitters(const std::string& script = "") {
        std::vector<CParticleEmitter*> out;
        for (ThingNode* node = world.list.p_first; node; node = node->p_next) {
            auto* e = dynamic_cast<CParticleEmitter*>(node->p_thing);
            if (e && !e->b_kill && e->p_parent == mower && std::string(e->st_script_path).find(script) != std::string::npos)
                out.push_back(e);
        }
        return out;
    }
    CParticleEmitter* Emitter(const std::string& script) {
        std::vector<CParticleEmitter*> found = Emitters(script);
        return found.size() == 1 ? found[0] : nullptr;
    }

    EntWorld world;
    ScopedWorkingDir cwd{world.files.path()};
    CInput input;
    CCamera* camera = nullptr;
    CEntMower* mower = nullptr;

private:
    CInput* previous_input_;
    CCamera* previous_camera_;
};

TEST_F(MowerTest, ConstructionLooksUpTheMowZoneAndTakesTheCamera) {
    AddMowZone();
    MakeMower();
    EXPECT_TRUE(world.log.HasMessage("Squares to mow:  27."));
    EXPECT_EQ(mower->i_mow_zone, 1);
    EXPECT_EQ(mower->i_squares_to_mow, 27);
    EXPECT_EQ(g_app.p_player_mower, mower);
    EXPECT_STREQ(mower->st_name, "Player");
    EXPECT_EQ(mower->i_type, kThingPlayerMower);
    EXPECT_EQ(mower->i_engine_state, kEngineStartRequested);
    EXPECT_EQ(mower->f_thrust, 20.0f);
    EXPECT_EQ(camera->p_parent, mower);
    EXPECT_EQ(camera->p_look_at, mower);
    EXPECT_FLOAT_EQ(camera->v_offset.x, -20.0f);
    EXPECT_FLOAT_EQ(camera->f_look_height, 0.5f);
    EXPECT_GE(mower->v_pos.x, 0.0f);
    EXPECT_LT(mower->v_pos.x, 12.0f);
    EXPECT_EQ(mower->v_pos.y, 10.0f);
}

TEST_F(MowerTest, WithoutMowZoneOrCameraItIsLoggedAndNothingIsMowed) {
    world.list.DeleteAll();
    camera = nullptr;
    g_app.p_camera = nullptr;
    MakeMower();
    EXPECT_TRUE(world.log.HasError("Unable to find a zone labeled Mow for this level, won't mow anything."));
    EXPECT_TRUE(world.log.HasError("Can't attach camera to player, not created yet"));
    EXPECT_EQ(mower->i_mow_zone, -1);
    EXPECT_EQ(mower->i_squares_to_mow, 1);
    world.Steps(271);
    PlaceOnTile(1, 1);
    world.Steps(1);
    EXPECT_FALSE(mower->MowTile());
    EXPECT_EQ(mower->f_progress, 0.0f);
}

TEST_F(MowerTest, EngineStatesPlayTheirSoundsInOrder) {
    MakeMower();
    world.Steps(1);
    EXPECT_EQ(mower->i_engine_state, kEngineStarting);
    EXPECT_EQ(Plays("mow_"), std::vector<std::string>{"mow_start1.wav x0"});
    world.Steps(268);  // 2690 ms
    EXPECT_EQ(mower->i_engine_state, kEngineStarting);
    world.Steps(2);
    EXPECT_EQ(mower->i_engine_state, kEngineRunning);
    ASSERT_EQ(Plays("mow_").size(), 2u);
    EXPECT_EQ(Plays("mow_").back(), "mow_loop1.wav x9998");

    PressVK(kVKStart);  // stop: requested, then stopping in the next step
    EXPECT_EQ(mower->i_engine_state, kEngineStopRequested);
    world.Steps(1);
    EXPECT_EQ(mower->i_engine_state, kEngineStopping);
    ASSERT_EQ(Plays("mow_").size(), 3u);
    EXPECT_EQ(Plays("mow_").back(), "mow_stop1.wav x0");
    PressVK(kVKStart);  // nothing during the stop sound
    EXPECT_EQ(mower->i_engine_state, kEngineStopping);
    world.Steps(99);
    EXPECT_EQ(mower->i_engine_state, kEngineOff);
    EXPECT_EQ(Plays("mow_").size(), 3u);

    // Off, START starts it; START during the start sound stops it again.
    PressVK(kVKStart);
    world.Steps(1);
    EXPECT_EQ(mower->i_engine_state, kEngineStarting);
    PressVK(kVKStart);
    world.Steps(1);
    EXPECT_EQ(mower->i_engine_state, kEngineStopping);
    EXPECT_EQ(Plays("mow_"), (std::vector<std::string>{"mow_start1.wav x0", "mow_loop1.wav x9998", "mow_stop1.wav x0",
                                                        "mow_start1.wav x0", "mow_stop1.wav x0"}));
}

TEST_F(MowerTest, SetPowerFollowsTheStateTable) {
    MakeMower();
    struct Case { int32_t from; uint8_t on; int32_t to; };
    const Case cases[] = {
        {kEngineOff, 1, kEngineStartRequested}, {kEngineOff, 0, kEngineOff},
        {kEngineStarting, 0, kEngineStopRequested}, {kEngineRunning, 0, kEngineStopRequested},
        {kEngineRunning, 1, kEngineRunning}, {kEngineStopping, 1, kEngineStopping},
        {kEngineStopRequested, 1, kEngineStopRequested}, {kEngineStartRequested, 0, kEngineStartRequested},
    };
    for (const Case& c : cases) {
        mower->i_engine_state = c.from;
        mower->SetPower(c.on);
        EXPECT_EQ(mower->i_engine_state, c.to) << c.from << " " << int(c.on);
    }
}

TEST_F(MowerTest, MowingCountsNewTilesOfTheMowZoneOnlyWhileTheEngineRuns) {
    AddMowZone();
    MakeMower();
    PlaceOnTile(1, 1);
    world.Steps(1);
    EXPECT_EQ(mower->i_squares_mowed, 0);  // the engine is only starting
    RunEngine();
    PlaceOnTile(1, 1);
    world.Steps(1);
    EXPECT_EQ(mower->i_squares_mowed, 9);
    EXPECT_FLOAT_EQ(mower->f_progress, 9.0f / 27.0f);
    EXPECT_EQ(world.map.GetTile(1, 1)->base_texture, 50);
    EXPECT_EQ(Plays("pop.wav").size(), 1u);
    world.Steps(5);  // the same tile again: nothing
    EXPECT_EQ(mower->i_squares_mowed, 9);
    EXPECT_EQ(Plays("pop.wav").size(), 1u);
    PlaceOnTile(3, 3);  // outside the sub-zone
    world.Steps(1);
    EXPECT_EQ(mower->i_squares_mowed, 9);
    EXPECT_NE(world.map.GetTile(3, 3)->base_texture, 50);
    PlaceOnTile(2, 1);
    world.Steps(1);
    PlaceOnTile(1, 2);
    world.Steps(1);
    EXPECT_EQ(mower->i_squares_mowed, 27);
    EXPECT_FLOAT_EQ(mower->f_progress, 1.0f);
}

// The start script clears a lawn (killing its mower) and, once a wait of 50 ms has passed, lays
// the next: on a loaded machine both can fall in one step, and the killed mower, behind the
// script in the list, thinks once more on the next lawn. The tile under it must stay for the
// next lawn's own mower, or that mower finds the lawn mown short of 1.0.
TEST_F(MowerTest, AMowerKilledInTheStepMowsNothingForTheNextMower) {
    struct LawnClearer : CThing {
        CEntMower* mower = nullptr;
        void Think() override {
            if (!mower) return;
            mower->b_kill = 1;
            // The next lawn over the same ground: its grass all long again.
            for (ZoneTile& tile : g_app.p_map->tiles) tile.base_texture = 3;
            mower = nullptr;
        }
    };
    AddMowZone();
    MakeMower();
    RunEngine();
    world.list.Resort();  // as the game's step does after the think pass
    auto* clearer = new LawnClearer;
    clearer->SetSortLevel(-1000000);
    world.list.AddThing(clearer);
    // It thinks before the mower, as the start script's item does.
    ThingNode* node = world.list.p_first;
    while (node && node->p_thing != clearer && node->p_thing != mower) node = node->p_next;
    ASSERT_TRUE(node && node->p_thing == clearer);
    PlaceOnTile(1, 1);
    clearer->mower = mower;
    world.Steps(1);
    EXPECT_NE(world.map.GetTile(1, 1)->base_texture, 50);
    EXPECT_EQ(mower->i_squares_mowed, 0);
    EXPECT_EQ(Plays("pop.wav").size(), 0u);

    MakeMower();
    RunEngine();
    PlaceOnTile(1, 1);
    world.Steps(1);
    EXPECT_EQ(world.map.GetTile(1, 1)->base_texture, 50);
    EXPECT_EQ(mower->i_squares_mowed, 9);
}

// The meter's target follows the mowing and its bar moves to it over the drawn frames, on a zone
// loaded after the meter was made as well.
TEST_F(MowerTest, TheProgressMeterFollowsTheMowing) {
    auto* meter = new CPicMeter;
    meter->SetName("PROGRESS");
    meter->SetValue(0.0f);
    world.list.AddThing(meter);
    ASSERT_TRUE(world.map.Generate(4, 4, 3.0f, 3.0f));
    AddMowZone();
    MakeMower();
    RunEngine();
    PlaceOnTile(1, 1);
    world.Steps(1);
    EXPECT_FLOAT_EQ(meter->f_target, 9.0f / 27.0f);
    EXPECT_EQ(meter->f_shown, 0.0f);
    meter->Render();
    EXPECT_GT(meter->f_shown, 0.0f);
    EXPECT_LT(meter->f_shown, 0.1f);
    // A thing of that name that is no meter is left alone.
    meter->SetName("Meter");
    auto* other = new CVisual;
    other->SetName("PROGRESS");
    world.list.AddThing(other);
    PlaceOnTile(2, 1);
    world.Steps(1);
    EXPECT_EQ(mower->i_squares_mowed, 18);
    EXPECT_FLOAT_EQ(meter->f_target, 9.0f / 27.0f);
}

TEST_F(MowerTest, ProgressShows099JustBelowCompletion) {
    AddMowZone();
    MakeMower();
    RunEngine();
    struct Case { int32_t to_mow, mowed_before; float progress; };
    const Case cases[] = {{910, 900, 0.99f}, {909, 900, 1.0f}, {1000, 0, 0.009f}, {0, 0, 0.0f}};
    int column = 1;
    for (const Case& c : cases) {
        for (int t = 0; t < 16; ++t) world.map.tiles[size_t(t)].base_texture = 3;
        mower->i_squares_to_mow = c.to_mow;
        mower->i_squares_mowed = c.mowed_before;
        mower->f_progress = 0.0f;
        PlaceOnTile(column, 1);
        EXPECT_TRUE(mower->MowTile()) << c.to_mow;
        EXPECT_FLOAT_EQ(mower->f_progress, c.progress) << c.to_mow;
        column = column == 1 ? 2 : 1;
    }
}

TEST_F(MowerTest, TabCyclesTheCameraModesAndLTogglesTheAttachment) {
    MakeMower();
    EXPECT_EQ(mower->i_camera_mode, 1);
    // Each Tab the next mode, 2 back to 0, with its place behind and above the mower and its
    // pitch, the chase or the seat, and the mower shown or not.
    const struct {
        int mode;
        Vector3 offset;
        uint8_t third_person, hidden, fade_switch;
    } modes[] = {
        {2, {-40.0f, 25.0f, 0.5f}, 1, 0, 1},
        {0, {0.0f, 0.6f, 0.0f}, 1, 1, 0},  // chasing on its timer while it swings to the seat
        {1, {-20.0f, 10.0f, 0.25f}, 1, 0, 1},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        PressKey(CEntMower::kKeyTab);
        EXPECT_EQ(mower->i_camera_mode, m.mode);
        EXPECT_FLOAT_EQ(camera->v_offset.x, m.offset.x);
        EXPECT_FLOAT_EQ(camera->v_offset.y, m.offset.y);
        EXPECT_FLOAT_EQ(camera->v_offset.z, m.offset.z);
        EXPECT_EQ(camera->b_third_person, m.third_person);
        EXPECT_EQ(mower->b_hidden, m.hidden);
        EXPECT_EQ(camera->b_fade_switch, m.fade_switch);
        EXPECT_EQ(camera->p_parent, mower);
        if (m.mode == 0) {
            EXPECT_EQ(camera->p_look_at, nullptr);
            EXPECT_EQ(camera->b_timed_third_person, 1);  // it had a parent: the swing to the seat
        } else {
            EXPECT_EQ(camera->p_look_at, mower);
        }
    }

    PressKey(CEntMower::kKeyL);
    EXPECT_EQ(camera->p_parent, nullptr);
    EXPECT_EQ(camera->p_look_at, mower);
    PressKey(CEntMower::kKeyL);
    EXPECT_EQ(camera->p_parent, mower);
    EXPECT_EQ(camera->p_look_at, nullptr);

    // A raised pause level stops the keys.
    mower->i_pause_level = 0;
    g_app.i_pause_level = 1;
    PressKey(CEntMower::kKeyTab);
    EXPECT_EQ(mower->i_camera_mode, 1);
    g_app.i_pause_level = 0;
}

// L leaves the camera standing where it is, watching the mower, and the banner says how to
// have it follow again; from the seat it keeps the seat's eye and shows the mower. It stands
// there, however the mower drives (right under it and far off), until L attaches it again.
TEST_F(MowerTest, ACameraLeftStandingWatchesTheMowerUntilLAttachesItAgain) {
    ScopedValue<int32_t> host(g_app.i_host_id, 1);
    auto* banner = new CMessage;
    world.list.AddThing(banner);
    MakeMower();
    PlaceOnTile(0, 0);
    world.Steps(50);
    PressKey(CEntMower::kKeyTab);
    PressKey(CEntMower::kKeyTab);
    ASSERT_EQ(mower->i_camera_mode, 0);
    world.Steps(30);
    ASSERT_EQ(mower->b_hidden, 1);
    const Vector3 seat_eye(camera->mat_camera.m[3][0], camera->mat_camera.m[3][1], camera->mat_camera.m[3][2]);
    ASSERT_NEAR(seat_eye.y, mower->v_pos.y + 1.2f, 1e-4f) << "the seat's eye";
    PressKey(CEntMower::kKeyL);
    EXPECT_EQ(camera->p_parent, nullptr);
    EXPECT_EQ(camera->p_look_at, mower);
    EXPECT_EQ(mower->b_hidden, 0) << "watched from the seat it left";
    EXPECT_EQ(std::u16string(banner->st_text), u"L: follow the mower again");
    world.Steps(20);
    const Vector3 standing_eye(camera->mat_camera.m[3][0], camera->mat_camera.m[3][1], camera->mat_camera.m[3][2]);
    EXPECT_LT(platform::Vec3Length(standing_eye - seat_eye), 1e-4f) << "the eye stays where the seat had it";
    PressKey(CEntMower::kKeyL);
    EXPECT_EQ(camera->p_parent, mower);
    EXPECT_EQ(mower->b_hidden, 1) << "on the seat again";
    PressKey(CEntMower::kKeyTab);
    ASSERT_EQ(mower->i_camera_mode, 1);

    PressKey(CEntMower::kKeyL);
    ASSERT_EQ(camera->p_parent, nullptr);
    const Vector3 eye(1.5f, 9.0f, 11.0f);
    camera->v_pos = camera->v_target = eye;
    // Forward right under the camera to the far edge, then back past it to the near one.
    for (int vk : {kVKForward, kVKBackward}) {
        Hold(vk, true);
        for (int step = 0; step < 300; ++step) {
            world.Steps(1);
            ASSERT_EQ(camera->p_parent, nullptr) << "step " << step;
            ASSERT_EQ(camera->v_pos, eye) << "it stands where it was left";
        }
        Hold(vk, false);
    }
    EXPECT_EQ(camera->p_look_at, mower);
    PressKey(CEntMower::kKeyL);
    EXPECT_EQ(camera->p_parent, mower);
    EXPECT_EQ(camera->p_look_at, nullptr);
}

// The camera mode picked with Tab stays picked on the next lawn: the mower made after this one
// is gone goes on in it, and the camera sits, or chases, as that mode has it.
TEST_F(MowerTest, TheNextMowerKeepsTheCameraModeThePlayerPicked) {
    const struct {
        int tabs;
        int mode;
        float offset_x, offset_y;
        uint8_t hidden;
    } cases[] = {{0, 1, -20.0f, 10.0f, 0}, {1, 2, -40.0f, 25.0f, 0}, {2, 0, 0.0f, 0.6f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        camera->i_mower_camera_mode = 1;
        MakeMower();
        for (int k = 0; k < c.tabs; ++k) PressKey(CEntMower::kKeyTab);
        ASSERT_EQ(mower->i_camera_mode, c.mode);
        // The lawn ends with the camera left standing.
        PressKey(CEntMower::kKeyL);
        mower->b_kill = 1;
        world.Steps(1);
        ASSERT_EQ(g_app.p_player_mower, nullptr);
        MakeMower();
        EXPECT_EQ(mower->i_camera_mode, c.mode);
        EXPECT_EQ(camera->p_parent, mower);
        EXPECT_FLOAT_EQ(camera->v_offset.x, c.offset_x);
        EXPECT_FLOAT_EQ(camera->v_offset.y, c.offset_y);
        EXPECT_EQ(mower->b_hidden, c.hidden);
        world.Steps(30);
        EXPECT_EQ(camera->b_third_person, c.mode != 0) << "the seat, after the swing to it";
        mower->b_kill = 1;
        world.Steps(1);
    }
}

// How a chase camera followed a quarter turn to the right, driven at 9 on open ground: how far
// the view trailed the way the mower went during the turn, and how far it was off a quarter of
// a second after it.
struct QuarterTurn {
    float heading_after = 0;
    float worst_view = 0;
    float view_after = 0;
};

class ChaseTurnTest : public MowerTest {
protected:
    QuarterTurn TurnAQuarter(int camera_mode) {
        EXPECT_TRUE(world.map.Generate(40, 40, 3.0f, 3.0f));
        world.terrain.SetMap(&world.map);
        MakeMower();
        mower->SetSpeed(9.0f);
        mower->v_pos = {60.0f, 0.0f, 30.0f};
        mower->f_ground_height = 0.0f;
        mower->i_camera_mode = camera_mode;
        mower->ApplyCameraMode();
        auto view_off = [&] {
            return std::fabs(std::remainder(camera->f_direction - mower->f_dir, platform::kTwoPi));
        };
        Hold(kVKForward, true);
        world.Steps(200);
        EXPECT_LT(view_off(), 0.01f) << "settled behind before the turn";
        QuarterTurn turn;
        Hold(kVKRight, true);
        // A quarter turn at 2.3 radians a second.
        for (int step = 0; step < 68; ++step) {
            world.Steps(1);
            turn.worst_view = std::max(turn.worst_view, view_off());
        }
        Hold(kVKRight, false);
        turn.heading_after = mower->f_dir;
        world.Steps(25);
        turn.view_after = view_off();
        Hold(kVKForward, false);
        return turn;
    }
};

// Turning, the close chase camera stays near enough behind the mower that the view points
// nearly where the mower goes; a quarter turn ended, it is behind the mower again within a
// quarter of a second, so the strip the player aimed at lies ahead of the mower.
TEST_F(ChaseTurnTest, TheChaseViewSettlesBehindTheMowerSoonAfterATurn) {
    const QuarterTurn turn = TurnAQuarter(1);
    ASSERT_GT(turn.heading_after, 1.3f) << "a quarter turn";
    EXPECT_LT(turn.worst_view, 0.25f) << "the view trails the turn by at most 14 degrees";
    EXPECT_LT(turn.view_after, 0.05f) << "a quarter of a second after the turn the view points within 3 degrees of the way the mower goes";
}

// The keys' target speed and turn of the heading in one step: the heading turns by the step
// times 2.3 radians a second, twice that with ACTION2 held, whatever the speed, however long a
// key has been held; reversing turns the other way.
TEST_F(MowerTest, SteeringTable) {
    MakeMower();
    struct Case {
        const char* what;
        std::vector<int> keys;
        float speed;  // target speed after the step
        float turn;   // heading change in one step
    };
    const float t = 0.01f * 2.3f;
    const Case cases[] = {
        {"nothing", {}, 0.0f, 0},
        {"forward", {kVKForward}, 20.0f, 0},
        {"forward2 left", {kVKForward2, kVKLeft}, 20.0f, -t},
        {"forward right", {kVKForward, kVKRight}, 20.0f, t},
        {"backward left", {kVKBackward, kVKLeft}, -20.0f, t},
        {"backward2 right", {kVKBackward2, kVKRight}, -20.0f, -t},
        {"both with left", {kVKForward, kVKBackward, kVKLeft}, -20.0f, 0},
        {"turning in place", {kVKLeft}, 0.0f, -t},
        {"forward left with ACTION2", {kVKForward, kVKLeft, kVKAction2}, 20.0f, -2 * t},
        {"backward right with ACTION2", {kVKBackward, kVKRight, kVKAction2}, -20.0f, -2 * t},
        {"ACTION2 alone", {kVKAction2}, 0.0f, 0},
    };
    for (const Case& c : cases) {
        // Held for 100 steps, the keys turn each step alike.
        for (int steps : {1, 100}) {
            SCOPED_TRACE(std::string(c.what) + " for " + std::to_string(steps) + " steps");
            mower->f_target_dir = mower->f_dir = 0.0f;
            for (int k : c.keys) Hold(k, true);
            world.Steps(steps);
            for (int k : c.keys) Hold(k, false);
            EXPECT_FLOAT_EQ(mower->f_target_speed, c.speed);
            EXPECT_NEAR(mower->f_target_dir, c.turn * float(steps), 1e-4f * float(steps));
            world.Steps(1);
        }
    }
    Hold(kVKForward, true);
    // A negative thrust above -100 is taken: forward drives backward.
    mower->SetSpeed(-99.0f);
    world.Steps(1);
    EXPECT_FLOAT_EQ(mower->f_target_speed, -40.0f);  // clamped to the top speed
    mower->SetSpeed(-100.0f);
    EXPECT_EQ(mower->f_thrust, 20.0f);
    // No health: no driving, while the engine goes on.
    mower->f_health = 0.0f;
    Hold(kVKLeft, true);
    world.Steps(1);
    EXPECT_EQ(mower->f_target_speed, 0.0f);
    Hold(kVKForward, false);
    Hold(kVKLeft, false);
}

TEST_F(MowerTest, RollingSoundWhileDrivenWithoutTheEngine) {
    MakeMower();
    mower->i_engine_state = kEngineOff;
    PlaceOnTile(0, 0);
    Hold(kVKForward, true);
    world.Steps(1);
    EXPECT_EQ(mower->b_rolling, 1);
    EXPECT_EQ(Plays("roll.wav"), std::vector<std::string>{"roll.wav x9998"});
    mower->SetPower(1);
    world.Steps(300);
    EXPECT_EQ(mower->i_engine_state, kEngineRunning);
    EXPECT_EQ(mower->b_rolling, 0);
    Hold(kVKForward, false);
}

TEST_F(MowerTest, HealthThresholdsStartDamageSmokeAndFire) {
    MakeMower();
    EXPECT_TRUE(Emitters().empty());
    mower->UpdateHealth(0.5f);
    CParticleEmitter* smoke = Emitter("damage_smoke.pss");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->b_paused, 0);
    EXPECT_EQ(Emitter("fire_mower.pss"), nullptr);
    mower->UpdateHealth(0.3f);
    CParticleEmitter* fire = Emitter("fire_mower.pss");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->b_paused, 0);
    mower->UpdateHealth(0.8f);
    EXPECT_EQ(smoke->b_paused, 1);
    EXPECT_EQ(fire->b_paused, 1);
    // Again below: the same emitters go on, no second one.
    mower->UpdateHealth(0.5f);
    EXPECT_EQ(Emitters("damage_smoke.pss").size(), 1u);
    EXPECT_EQ(smoke->b_paused, 0);
    EXPECT_EQ(fire->b_paused, 1);
    // One a script killed is made again.
    smoke->b_kill = 1;
    mower->UpdateHealth(0.5f);
    ASSERT_NE(Emitter("damage_smoke.pss"), nullptr);
    EXPECT_NE(Emitter("damage_smoke.pss"), smoke);
    world.Steps(1);  // the killed one goes; nothing of the mower points at it
    mower->UpdateHealth(0.9f);
    mower->KillDamageSmoke();
    mower->KillFire();
    EXPECT_TRUE(Emitters().empty());
}

TEST_F(MowerTest, EngineSmokeRunsWithTheEngineAndClippingsWithTheMowing) {
    AddMowZone();
    MakeMower();
    mower->CreateEngineSmoke();
    mower->SetClippings("script\\grass.pss");
    CParticleEmitter* smoke = Emitter("smoke.pss");
    CParticleEmitter* clippings = Emitter("grass.pss");
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(clippings, nullptr);
    EXPECT_EQ(smoke->b_inherit_velocity, 1);
    EXPECT_EQ(smoke->f_velocity_factor, 4000.0f);
    EXPECT_EQ(smoke->b_paused, 1);
    EXPECT_EQ(clippings->b_paused, 1);
    world.Steps(1);  // the engine starts
    EXPECT_EQ(smoke->b_paused, 0);
    RunEngine();
    PlaceOnTile(1, 1);
    world.Steps(1);
    EXPECT_EQ(clippings->b_paused, 0);
    world.Steps(50);
    EXPECT_EQ(clippings->b_paused, 0);
    world.Steps(51);  // 1000 ms after the last mown tile
    EXPECT_EQ(clippings->b_paused, 1);
    mower->SetPower(0);
    world.Steps(102);
    EXPECT_EQ(mower->i_engine_state, kEngineOff);
    EXPECT_EQ(smoke->b_paused, 1);
    // New clippings replace the old ones.
    mower->SetClippings("script\\grass.pss");
    EXPECT_EQ(Emitters("grass.pss").size(), 1u);
    EXPECT_NE(Emitter("grass.pss"), clippings);
}

TEST_F(MowerTest, DeletingTheMowerKillsItsEmitters) {
    MakeMower();
    mower->CreateEngineSmoke();
    mower->UpdateHealth(0.2f);
    ASSERT_EQ(Emitters().size(), 3u);
    mower->b_kill = 1;
    world.Steps(1);
    int live = 0;
    for (ThingNode* node = world.list.p_first; node; node = node->p_next)
        if (node->p_thing->i_type == kThingParticleEmitter && !node->p_thing->b_kill) ++live;
    EXPECT_EQ(live, 0);
    world.Steps(1);
}

TEST_F(MowerTest, HealthBringsFireSoundAndOneExplosion) {
    MakeMower();
    mower->UpdateHealth(0.5f);
    EXPECT_EQ(mower->h_fire_sound, 0u);
    mower->UpdateHealth(0.3f);
    const uint32_t fire = mower->h_fire_sound;
    EXPECT_NE(fire, 0u);
    EXPECT_EQ(Plays("fire.wav"), std::vector<std::string>{"fire.wav x99998"});
    mower->UpdateHealth(0.8f);
    EXPECT_EQ(mower->h_fire_sound, 0u);
    EXPECT_FALSE(world.sound->SoundInstanceExists(fire));
    mower->UpdateHealth(0.0f);
    mower->UpdateHealth(0.0f);
    EXPECT_EQ(Plays("explode.wav").size(), 1u);
    EXPECT_EQ(mower->b_exploded, 1);
}

// Counts the touches a scripted item receives.
class TouchCounter : public CEntItem {
public:
    void HandleMessage(int* msg, void* param) override {
        if (*msg == kMsgTouched) {
            ++touches;
            last_hit = static_cast<TouchInfo*>(param)->f_hit;
        }
        CEntItem::HandleMessage(msg, param);
    }
    int touches = 0;
    float last_hit = -1;
};

TEST_F(MowerTest, EveryStepTouchesTheScriptedItemsWithTheEngineAsHit) {
    MakeMower();
    auto* item = new TouchCounter;
    world.list.AddThing(item);
    world.Steps(3);
    EXPECT_EQ(item->touches, 3);
    EXPECT_EQ(item->last_hit, 0.0f);
    mower->i_engine_state = kEngineRunning;
    world.Steps(1);
    EXPECT_EQ(item->last_hit, 1.0f);
}

// Items the mower bumps: gnome-sized ones whose script logs each touch, on the test clock.
class MowerBumpTest : public MowerTest {
protected:
    MowerBumpTest() : previous_engine_(g_app.p_script_engine) { g_app.p_script_engine = &engine; }
    ~MowerBumpTest() override {
        world.list.DeleteAll();
        g_app.p_script_engine = previous_engine_;
    }
    // An item with a model at the place, of the foot's radius over the ground, whose touch
    // reaches the mower within `touch_radius` + 1 (a radius mod widens the touch, not the foot);
    // reacting to touches, or standing there like a tree.
    CEntItem* AddItem(float x, float z, float radius, float touch_radius, bool reacts = true) {
        world.files.Write("script/bump.c", Utf16File("void OnTouch()\n{\nLogMsg(\"bumped\");\n}\n"));
        auto* item = new CEntItem;
        world.list.AddThing(item);
        item->i_resource_type = 2;  // an X model
        item->f_size_factor = touch_radius / radius;
        item->f_radius = touch_radius;
        item->v_pos = {x, 0.0f, z};
        if (reacts) {
            EXPECT_NE(item->LoadScript("script\\bump.c"), -1);
            item->b_on_touch = 1;
        }
        return item;
    }
    // The touches the items' scripts have heard of so far.
    int Touches() const { return int(std::count(world.log.messages.begin(), world.log.messages.end(), "bumped")); }
    // Whether the item's middle or any point just inside its rim lies over the mower's foot.
    bool Overlap(const CEntItem& item, float radius) const {
        const float s = std::sin(mower->f_dir), c = std::cos(mower->f_dir);
        for (int k = 0; k <= 64; ++k) {
            const float a = float(k) * platform::kTwoPi / 64.0f, r = k == 64 ? 0.0f : radius * 0.99f;
            const float x = item.v_pos.x + r * std::cos(a) - mower->v_pos.x;
            const float z = item.v_pos.z + r * std::sin(a) - mower->v_pos.z;
            const float along = x * s + z * c, across = x * c - z * s;
            if (along > -CEntMower::kBackReach && along < CEntMower::kFrontReach &&
                std::fabs(across) < CEntMower::kHalfWidth)
                return true;
        }
        return false;
    }

    CScriptEngine engine;

private:
    CScriptEngine* previous_engine_;
};

// Driven into a gnome from any side, or run into by it, the mower is held at its edge and the
// gnome's script hears of the bump in the step's one touch from the mower's position: never two
// touches in a step. Glancing off, it slides past; an item only within the touch's reach is
// touched once a step and keeps the mower where it is. An item whose touch reaches less far
// than its foot stands out from the held mower has the mower held inside its foot, as far as
// its touch needs. Something that does not react to a touch (a tree) is no obstacle.
TEST_F(MowerBumpTest, ABumpIsOneTouchAStepAndLeavesTheMowerAndTheItemApart) {
    // A touch that reaches the held mower from every side (1.5 + 1 is past the foot's far
    // corner and the item's foot), and one of the foot's own radius (0.4 + 1 reaches neither
    // the front's 1.2 + 0.4 nor the back's 1.85 + 0.4).
    constexpr float kWide = 1.5f, kNarrow = 0.4f;
    struct Case {
        const char* what;
        float mower_x, mower_z, item_x, item_z;
        float touch_radius;
        int key;  // held for the whole drive (-1: none)
        bool reacts;
        int steps;
    } cases[] = {
        {"head on", 2.0f, 6.0f, 8.0f, 6.0f, kWide, kVKForward, true, 150},
        {"reversing into it", 9.5f, 6.0f, 4.0f, 6.0f, kWide, kVKBackward, true, 150},
        {"glancing off a wheel", 2.0f, 6.0f, 7.0f, 7.2f, kWide, kVKForward, true, 150},
        {"only within reach", 6.0f, 6.0f, 6.0f, 8.0f, kWide, -1, true, 20},
        {"it comes onto the mower's side", 6.0f, 6.0f, 6.3f, 6.6f, kWide, -1, true, 1},
        {"onto its middle", 6.0f, 6.0f, 6.1f, 6.0f, kWide, -1, true, 1},
        {"head on, a short touch", 2.0f, 6.0f, 8.0f, 6.0f, kNarrow, kVKForward, true, 150},
        {"reversing, a short touch", 9.5f, 6.0f, 4.0f, 6.0f, kNarrow, kVKBackward, true, 150},
        {"a tree is driven through", 2.0f, 6.0f, 8.0f, 6.0f, kWide, kVKForward, false, 150},
    };
    const float radius = 0.4f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeMower();
        PlaceOnTile(0, 0);
        mower->v_pos.x = c.mower_x;
        mower->v_pos.z = c.mower_z;
        mower->f_target_dir = mower->f_dir = platform::kPi / 2;  // along +x
        CEntItem* item = AddItem(c.item_x, c.item_z, radius, c.touch_radius, c.reacts);
        const Vector3 start = mower->v_pos;
        world.log.messages.clear();
        if (c.key >= 0) Hold(c.key, true);
        bool ever_overlapped = false;
        int most_in_a_step = 0, steps_touched = 0;
        for (int step = 0; step < c.steps; ++step) {
            const int touches = Touches();
            world.Steps(1);
            most_in_a_step = std::max(most_in_a_step, Touches() - touches);
            steps_touched += Touches() > touches;
            ever_overlapped = ever_overlapped || Overlap(*item, radius);
        }
        if (c.key >= 0) Hold(c.key, false);
        EXPECT_EQ(steps_touched > 0, c.reacts) << "the bump heard";
        EXPECT_LE(most_in_a_step, 1) << "touches in one step";
        EXPECT_FALSE(world.map.IsBlocked(mower->v_pos.x, mower->v_pos.z));
        const float apart = std::fabs(mower->v_pos.x - item->v_pos.x);
        if (c.touch_radius == kWide) {
            EXPECT_EQ(ever_overlapped, !c.reacts);
        } else {
            EXPECT_LT(apart, c.touch_radius + 1.0f) << "held within its touch";
            EXPECT_GT(apart, c.touch_radius + 1.0f - 0.05f) << "and no deeper";
        }
        const std::string what = c.what;
        if (what == "head on") {
            EXPECT_NEAR(item->v_pos.x - mower->v_pos.x, CEntMower::kFrontReach + radius, 0.02f) << "stopped at its edge";
        } else if (what == "reversing into it") {
            EXPECT_NEAR(mower->v_pos.x - item->v_pos.x, CEntMower::kBackReach + radius, 0.02f) << "stopped at its edge";
        } else if (what == "glancing off a wheel") {
            EXPECT_GT(mower->v_pos.x - CEntMower::kBackReach, item->v_pos.x) << "went on past it";
        } else if (what == "only within reach") {
            EXPECT_EQ(steps_touched, c.steps) << "touched at every step";
            EXPECT_EQ(mower->v_pos.x, start.x);
            EXPECT_EQ(mower->v_pos.z, start.z);
        }
        item->b_kill = 1;
        mower->b_kill = 1;
        world.Steps(1);
    }
}

// Held off a gnome against a hedge, the mower is not put into the hedge.
TEST_F(MowerBumpTest, TheMowerIsNotPutBackIntoABlockedCell) {
    MakeMower();
    PlaceOnTile(1, 1);
    mower->f_target_dir = mower->f_dir = platform::kPi / 2;
    for (int j = 0; j < 12; ++j) world.Block(2, j);
    mower->v_pos.x = 3.05f;
    AddItem(4.0f, mower->v_pos.z, 0.4f, 1.5f);
    world.Steps(1);
    EXPECT_TRUE(world.log.HasMessage("bumped"));
    EXPECT_GE(mower->v_pos.x, 3.0f);
    EXPECT_FALSE(world.map.IsBlocked(mower->v_pos.x, mower->v_pos.z));
}

TEST_F(MowerTest, HeightBlowUpRunsTheDamageScriptOnce) {
    CScriptEngine engine;
    CScriptEngine* previous = g_app.p_script_engine;
    g_app.p_script_engine = &engine;
    world.files.Write("script/damage_mod.c", Utf16File("void DamageKill()\n{\nLogMsg(\"punished\");\n}\n"));
    MakeMower();
    mower->ArmHeightBlowUp(1, -5.0f);  // the ground is at 0: never below
    world.Steps(300);
    EXPECT_FALSE(world.log.HasMessage("punished"));
    EXPECT_EQ(mower->b_blowup_armed, 1);
    mower->ArmHeightBlowUp(1, 1.0f);
    world.Steps(1);
    EXPECT_TRUE(world.log.HasMessage("punished"));
    EXPECT_EQ(mower->b_blowup_armed, 0);
    CThing* item = world.list.FindByName("IFUNCTION");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->i_type, kThingScriptedItem);
    // A script that does not load leaves a killed item; the blow-up is disarmed all the same.
    std::remove(world.files.File("script/damage_mod.c").c_str());
    mower->ArmHeightBlowUp(1, 0.0f);
    world.Steps(1);
    EXPECT_EQ(mower->b_blowup_armed, 0);
    world.list.DeleteAll();
    g_app.p_script_engine = previous;
}

TEST_F(MowerTest, DeletingTheMowerClearsOnlyWhatPointsAtIt) {
    MakeMower();
    auto* other = new CVisual;
    world.list.AddThing(other);
    camera->SetParent(other);
    CEntMower* first = mower;
    first->b_kill = 1;
    world.Steps(1);
    EXPECT_EQ(g_app.p_player_mower, nullptr);
    EXPECT_EQ(camera->p_parent, other);  // it followed something else
    // A second mower replaces the first as the player; deleting the older one keeps it.
    MakeMower();
    CEntMower* second = mower;
    auto* third = new CEntMower;
    world.list.AddThing(third);
    EXPECT_EQ(g_app.p_player_mower, third);
    second->b_kill = 1;
    world.Steps(1);
    EXPECT_EQ(g_app.p_player_mower, third);
    EXPECT_EQ(camera->p_parent, third);
}

}  // namespace

namespace {

// One call through the function's own record with the declared types.
struct MowerCall {
    explicit MowerCall(const char* name) : info(FindScriptFunctionInfo(name)) {
        for (int p = 0; p < info->parm_count; ++p) pv.var[p].SetType(info->parms[p]);
        pv.var_return.SetType(info->result);
    }
    MowerCall& Int(int p, int32_t v) { return pv.var[p].SetInt(v), *this; }
    MowerCall& Float(int p, float v) { return pv.var[p].SetFloat(v), *this; }
    MowerCall& Text(int p, const std::u16string& t) { return pv.var[p].SetText(t.data(), t.size()), *this; }
    MowerCall& Run() { return info->handler(&pv), *this; }
    const ScriptFunctionInfo* info;
    CScriptPassVars pv;
};

TEST_F(MowerTest, ScriptFunctionsCreateAndDriveTheMower) {
    EXPECT_EQ(MowerCall("MowSetHeightBlowUp").Int(0, 1).Float(1, 2.0f).Run().pv.var_return.i_type, VAR_NONE);
    EXPECT_TRUE(world.log.HasError("Player not initted right now, can't set height blow up stuff."));

    const int32_t id = MowerCall("CreateEntMower").Text(0, u"Mowbot").Run().pv.var_return.GetInt();
    auto* made = dynamic_cast<CEntMower*>(world.list.FindById(id));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->st_name, "Mowbot");
    EXPECT_EQ(g_app.p_player_mower, made);

    MowerCall("EntMowerSetSpeed").Int(0, id).Float(1, 7.5f).Run();
    EXPECT_EQ(made->f_thrust, 7.5f);
    MowerCall("EntMowerSetHealth").Int(0, id).Float(1, 0.3f).Run();
    EXPECT_EQ(made->f_health, 0.3f);
    EXPECT_NE(made->h_fire_sound, 0u);
    made->i_engine_state = kEngineRunning;
    MowerCall("EntMowerSetPower").Int(0, id).Int(1, 0).Run();
    EXPECT_EQ(made->i_engine_state, kEngineStopRequested);
    MowerCall("MowSetHeightBlowUp").Int(0, 1).Float(1, 2.0f).Run();
    EXPECT_EQ(made->b_blowup_armed, 1);
    EXPECT_EQ(made->f_blowup_height, 2.0f);

    // Bad ids: their messages; another kind of thing is left alone.
    MowerCall("EntMowerSetHealth").Int(0, 999).Float(1, 0.0f).Run();
    EXPECT_TRUE(world.log.HasError("EntMowerSetPower> first parm 999 is invalid."));
    MowerCall("EntMowerSetSpeed").Int(0, camera->i_id).Float(1, 3.0f).Run();
    EXPECT_EQ(made->f_thrust, 7.5f);
    EXPECT_TRUE(world.log.HasError("EntMowerSetSpeed> first parm " + std::to_string(camera->i_id) + " is invalid."));
    EXPECT_EQ(camera->i_type, kThingCamera);

    // A name of 32 or more characters is logged; the mower keeps "Player" and its id is given.
    const int32_t long_id =
        MowerCall("CreateEntMower").Text(0, std::u16string(40, u'n')).Run().pv.var_return.GetInt();
    CThing* second = world.list.FindById(long_id);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->st_name, "Player");
    EXPECT_TRUE(world.log.HasError(std::string(40, 'n') + " is too long a thing name. 32 is the max."));
    // It has its engine smoke and clippings all the same.
    mower = dynamic_cast<CEntMower*>(second);
    EXPECT_NE(Emitter("smoke.pss"), nullptr);
    EXPECT_NE(Emitter("grass.pss"), nullptr);
}

}  // namespace
