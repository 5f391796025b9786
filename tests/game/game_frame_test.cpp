// The game application's frame: fixed steps from smoothed frame times, drawing, device hooks,
// window messages and the main module's hooks, driven through a recording device and the test clock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game_module.h"
#include "game/mow_functions.h"
#include "game/my_d3d_application.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "platform/recording_device.h"
#include "scene/thing.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/app_timer.h"
#include "shell/file_helpers.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/utf16_file.h"
#include "support/scoped_state.h"
#include "scene/manager.h"
#include "script/script_engine.h"
#include "ui/console.h"
#include "ui/message.h"
#include "ui/pic.h"
#include "ui/text_box.h"
#include "ui/thing_font.h"
#include "ui/thing_stats.h"
#include "world/building.h"
#include "world/camera.h"
#include "world/map.h"
#include "world/terrain.h"

namespace {

class CountingThing : public CThing {
public:
    explicit CountingThing(int* thinks, int* renders = nullptr) : thinks_(thinks), renders_(renders) {}
    void Think() override { ++*thinks_; }
    void Render() override {
        if (renders_) ++*renders_;
    }
    void HandleMessage(int* msg, void* param) override {
        if (*msg == kMsgTypedChar) last_char = *static_cast<unsigned char*>(param);
        CThing::HandleMessage(msg, param);
    }
    int last_char = -1;

private:
    int* thinks_;
    int* renders_;
};

class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::EventPump::Clear();
        AppTimerForget();
        AppTimer(kTimerReset);
        g_app.i_step_count = 0;
        AllocateFrameTimes();
        app = std::make_unique<CMyD3DApplication>();
        ASSERT_EQ(app->CreateHeadless([this] {
            auto device = std::make_unique<platform::RecordingDevice>(800, 600);
            recording = device.get();
            return device;
        }), 0);
        thing = new CountingThing(&thinks, &renders);
        g_thing_list.AddThing(thing);
    }
    void TearDown() override {
        app.reset();  // closes: the thing list is emptied and the ring freed
        g_app.p_application = nullptr;
        g_app.p_device = nullptr;
        platform::EventPump::Clear();
        AppTimerForget();
    }
    // Steps run by one frame of the given length.
    int Frame(double seconds) {
        const int before = g_app.i_step_count;
        clock.AdvanceSeconds(seconds);
        EXPECT_EQ(app->RenderNextFrame(), 0);
        return g_app.i_step_count - before;
    }

    LogCapture log;
    platform::TestClock clock;
    platform::ScopedClock use_clock{&clock};
    std::unique_ptr<CMyD3DApplication> app;
    platform::RecordingDevice* recording = nullptr;
    CountingThing* thing = nullptr;
    int thinks = 0;
    int renders = 0;
};

TEST_F(GameFrameTest, FirstFrameAfterRestoreRuns101Steps) {
    EXPECT_TRUE(log.HasMessage("Creating objects"));
    EXPECT_TRUE(log.HasMessage("Restoring stuff"));
    EXPECT_EQ(Frame(0.02), 101);
    EXPECT_EQ(thinks, 101);
    // A device reset starts it over.
    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    EXPECT_EQ(Frame(0.02), 0);
    EXPECT_EQ(Frame(0.02), 101);
}

TEST_F(GameFrameTest, SteadyFramesOfTwoStepsEach) {
    Frame(0.02);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(Frame(0.02), 2) << "frame " << i;
    EXPECT_FLOAT_EQ(app->SmoothedFrameTime(), 0.02f);
}

TEST_F(GameFrameTest, ShortFramesKeepTheirRemainder) {
    Frame(0.02);
    // 0.004 s a frame: one step every two or three frames, none lost over many.
    int steps = 0;
    for (int i = 0; i < 100; ++i) steps += Frame(0.004);
    EXPECT_NEAR(steps, 40, 1);
}

TEST_F(GameFrameTest, LongFrameIsSpreadOverTheRingWithoutCap) {
    Frame(0.02);
    for (int i = 0; i < 19; ++i) Frame(0.02);
    // One 2-second frame among 19 of 0.02: the mean rises by its share.
    const int steps = Frame(2.0);
    EXPECT_EQ(steps, 11);  // (19 * 0.02 + 2.0) / 20 = 0.119
    // It stays in the ring for 20 frames, so they simulate the whole gap: 20 x 0.119 s.
    int total = steps;
    for (int i = 0; i < 19; ++i) total += Frame(0.02);
    EXPECT_NEAR(total, 238, 1);
    // Then the mean is back to 0.02.
    EXPECT_EQ(Frame(0.02), 2);
}

TEST_F(GameFrameTest, NothingStepsBeforeTheEngineRuns) {
    g_app.b_engine_running = false;
    EXPECT_EQ(Frame(0.02), 0);
    EXPECT_EQ(thinks, 0);
    g_app.b_engine_running = true;
}

TEST_F(GameFrameTest, RenderClearsOnlyDepthAndDrawsEveryThingInAScene) {
    Frame(0.02);
    EXPECT_EQ(recording->LastClearFlags(), uint32_t(platform::ClearZBuffer));
    EXPECT_EQ(recording->CountCalls("BeginScene"), 1u);
    EXPECT_EQ(recording->CountCalls("EndScene"), 1u);
    EXPECT_EQ(recording->PresentCount(), 1u);
    EXPECT_EQ(renders, 1);
}

TEST_F(GameFrameTest, LostDeviceDrawsNothing) {
    recording->SetDeviceState(platform::DeviceState::Lost);
    EXPECT_EQ(Frame(0.02), 0);
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(recording->CountCalls("BeginScene"), 0u);
    EXPECT_EQ(recording->PresentCount(), 0u);
}

TEST_F(GameFrameTest, RestoreSetsTheSceneStates) {
    using namespace platform;
    EXPECT_EQ(recording->GetRenderState(RenderState::CullMode), uint32_t(CullMode::None));
    EXPECT_EQ(recording->GetRenderState(RenderState::ZEnable), uint32_t(ZBufferType::True));
    EXPECT_EQ(recording->GetRenderState(RenderState::NormalizeNormals), 1u);
    EXPECT_EQ(recording->GetRenderState(RenderState::DitherEnable), 1u);
    EXPECT_EQ(recording->GetTextureStageState(0, TextureStageState::MinFilter), uint32_t(TextureFilter::Linear));
    EXPECT_EQ(recording->GetTextureStageState(0, TextureStageState::AlphaOp), uint32_t(TextureOp::Modulate));
    EXPECT_EQ(recording->GetTextureStageState(1, TextureStageState::ColorOp), uint32_t(TextureOp::Disable));
    EXPECT_FLOAT_EQ(recording->GetMaterial().ambient.r, 0.5f);
    EXPECT_EQ(g_app.p_application, app.get());
    EXPECT_EQ(g_app.p_device, recording);
    EXPECT_EQ(g_app.GetScreenWidth(), 800);
    ASSERT_NE(g_app.p_camera, nullptr);
    EXPECT_FLOAT_EQ(g_app.p_camera->f_aspect, 800.0f / 600.0f);
    EXPECT_FLOAT_EQ(g_app.p_camera->f_near, 0.1f);
    EXPECT_FLOAT_EQ(g_app.p_camera->v_pos.x, 150.0f);
}

TEST_F(GameFrameTest, TypedCharactersReachTextInputsOnlyWhileOneExists) {
    auto* input = new CountingThing(&thinks);
    input->i_type = kThingPicInput;
    g_thing_list.AddThing(input);
    app->HandleWindowMessage({platform::kWmChar, 'a', 1});
    EXPECT_EQ(input->last_char, -1);
    g_app.i_pic_input_count = 1;
    app->HandleWindowMessage({platform::kWmChar, 0xE9, 1});
    EXPECT_EQ(input->last_char, 0xE9);
    EXPECT_EQ(thing->last_char, -1);  // other things never get it
    g_app.i_pic_input_count = 0;
}

// Writes its name into the journal when it is deleted.
class DeletionNote : public CThing {
public:
    DeletionNote(std::vector<std::string>* journal, const char* name, int type, int sort_level)
        : journal_(journal), name_(name) {
        i_type = type;
        i_sort_level = sort_level;
    }
    ~DeletionNote() override { journal_->push_back(name_); }

private:
    std::vector<std::string>* journal_;
    std::string name_;
};

TEST_F(GameFrameTest, ShutdownDeletesDialogsBeforePicturesAndTheRest) {
    std::vector<std::string> deleted;
    // In list order a world thing comes first and another after the pictures (a picture's sort
    // level is its layer + 200000): the deletion order does not follow the list.
    g_thing_list.AddThing(new DeletionNote(&deleted, "world", kThingOther, -100));
    g_thing_list.AddThing(new DeletionNote(&deleted, "picture", kThingPicture, 200000));
    g_thing_list.AddThing(new DeletionNote(&deleted, "text box", kThingTextBox, -2));
    g_thing_list.AddThing(new DeletionNote(&deleted, "choice list", kThingChoiceList, -2));
    g_thing_list.AddThing(new DeletionNote(&deleted, "conversation", kThingTextBox, -3));
    g_thing_list.AddThing(new DeletionNote(&deleted, "late world", kThingOther, 300000));
    app->Close();
    EXPECT_EQ(g_thing_list.p_first, nullptr);
    EXPECT_EQ(g_frame_times, nullptr);
    ASSERT_EQ(deleted.size(), 6u);
    auto position = [&](const char* name) { return std::find(deleted.begin(), deleted.end(), name) - deleted.begin(); };
    for (const char* dialog : {"text box", "choice list", "conversation"}) {
        EXPECT_LT(position(dialog), position("picture")) << dialog;
    }
    EXPECT_LT(position("picture"), position("world"));
    EXPECT_LT(position("picture"), position("late world"));
}

}  // namespace


namespace {

// What the module hooks saw, for the tests below.
struct HookLog {
    int init_calls = 0;
    int thinks_at_init = -1;
    int steps = 0;
    int restores = 0;
    int kills = 0;
};
HookLog g_hooks;
int* g_thinks = nullptr;

void TestInit() {
    ++g_hooks.init_calls;
    g_hooks.thinks_at_init = g_thinks ? *g_thinks : -1;
}
void TestKill() { ++g_hooks.kills; }
void TestStep() { ++g_hooks.steps; }
void TestRestore() { ++g_hooks.restores; }

// The frame with the game module of a fresh run and a start script in the game's directory.
class GameModuleTest : public GameFrameTest {
protected:
    void SetUp() override {
        ResetMainModule();
        g_hooks = HookLog{};
        dir.Write("script/init.c",
                  Utf16File("void OnCreate()\n{\nLogMsg(\"start: created\");\n}\nvoid Main()\n{\n"
                            "LogMsg(\"start: main\");\n}\n"));
        GameFrameTest::SetUp();
        g_thinks = &thinks;
    }
    void TearDown() override {
        GameFrameTest::TearDown();
        g_thinks = nullptr;
        ResetMainModule();
    }
    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};
};

TEST_F(GameModuleTest, FirstStepRunsTheStartScriptOnce) {
    EXPECT_EQ(g_main_module.fn_init, &GameInit);
    EXPECT_EQ(g_main_module.b_started, 0);
    Frame(0.02);
    EXPECT_EQ(g_main_module.b_started, 1);
    std::vector<std::string> start;
    for (const std::string& m : log.messages)
        if (m.rfind("start: ", 0) == 0) start.push_back(m);
    EXPECT_EQ(start, (std::vector<std::string>{"start: created", "start: main"}));
    EXPECT_EQ(g_app.p_thing_font->GetFont(0)->log_font.height, 16);
    // The message banner, above the pause levels scripts use.
    CMessage* banner = nullptr;
    for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next)
        if (auto* m = dynamic_cast<CMessage*>(node->p_thing)) banner = m;
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->i_pause_level, 500);
    // GameInit never acts twice in a run, even when the game module is installed again.
    RegisterGameModule();
    Frame(0.02);
    int scripted_items = 0;
    for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next)
        if (node->p_thing->i_type == kThingScriptedItem) ++scripted_items;
    EXPECT_EQ(scripted_items, 1);
}

TEST_F(GameModuleTest, ReplacedModuleIsKilledBeforeTheNewOneStartsAndHooksRunInTheirPlaces) {
    Frame(0.02);
    SetMainModule(TestInit, TestKill, TestStep, TestRestore);
    EXPECT_EQ(g_main_module.fn_pending_kill, &GameKill);
    log.messages.clear();
    const int before = thinks;
    const int steps = Frame(0.02);
    EXPECT_TRUE(log.HasMessage("Killing main"));
    EXPECT_EQ(g_hooks.init_calls, 1);
    EXPECT_EQ(g_hooks.thinks_at_init, before);  // before any thing thinks in that step
    EXPECT_EQ(g_hooks.steps, steps);
    // The restore hook runs after a device reset once the module has started.
    EXPECT_EQ(g_hooks.restores, 0);
    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    Frame(0.02);
    EXPECT_EQ(g_hooks.restores, 1);
    // Replacing this one in turn runs its kill hook once, and "Killing main" no more.
    log.messages.clear();
    RegisterGameModule();
    Frame(0.02);
    EXPECT_EQ(g_hooks.kills, 1);
    EXPECT_FALSE(log.HasMessage("Killing main"));
}

TEST_F(GameModuleTest, NoRestoreHookBeforeTheModuleStarts) {
    SetMainModule(TestInit, TestKill, TestStep, TestRestore);
    recording->SetDeviceState(platform::DeviceState::NeedsReset);
    Frame(0.02);
    EXPECT_EQ(g_hooks.restores, 0);
    EXPECT_EQ(g_hooks.init_calls, 0);
    Frame(0.02);
    EXPECT_EQ(g_hooks.init_calls, 1);
}

// Records the order in which things are deleted.
std::vector<int>* g_deleted = nullptr;
class TypedThing : public CThing {
public:
    TypedThing(int type, int sort) {
        i_type = type;
        i_sort_level = sort;
    }
    ~TypedThing() override {
        if (g_deleted) g_deleted->push_back(i_type);
    }
};

TEST_F(GameModuleTest, StartUpMakesEveryGlobalObjectInOrder) {
    EXPECT_TRUE(g_app.b_engine_running);
    EXPECT_EQ(app->b_show_loading_text, 0);
    EXPECT_EQ(g_app.p_thing_list, &g_thing_list);
    EXPECT_EQ(g_app.i_host_id, 1);
    ASSERT_NE(g_app.p_script_engine, nullptr);
    CScript* global = g_app.p_script_engine->FindScript(0);
    ASSERT_NE(global, nullptr);
    // The engine's functions, then the game's.
    EXPECT_GE(global->FindFunction("MONEYMOD"), 0);
    EXPECT_GE(global->FindVar("G_I_LAST_CHOICE"), 0);
    EXPECT_NE(g_app.zfxSound, nullptr);
    ASSERT_NE(g_app.p_camera, nullptr);
    EXPECT_EQ(g_app.p_camera->f_tilt, 0.0f);
    ASSERT_NE(g_app.p_item_manager, nullptr);
    ASSERT_NE(g_app.p_manager, nullptr);
    ASSERT_NE(g_app.p_building_manager, nullptr);
    ASSERT_NE(g_app.p_terrain, nullptr);
    ASSERT_NE(g_app.p_map, nullptr);
    EXPECT_EQ(g_app.p_map->TilesAcross(), 1);
    EXPECT_EQ(g_app.p_map->TileSize(), 5.0f);
    EXPECT_EQ(g_main_module.fn_init, &GameInit);
    // The font thing with slots 1 to 4 before any script runs; slot 4 bold.
    ASSERT_NE(g_app.p_thing_font, nullptr);
    ASSERT_EQ(g_app.p_thing_font->FontCount(), 5);
    const int heights[] = {36, 24, 24, 24};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_STREQ(g_app.p_thing_font->GetFont(k)->log_font.face_name, "Arial") << k;
        EXPECT_EQ(g_app.p_thing_font->GetFont(k)->log_font.height, heights[k - 1]) << k;
    }
    EXPECT_EQ(g_app.p_thing_font->GetFont(4)->log_font.weight, 1000);
    EXPECT_EQ(g_app.p_thing_font->GetFont(3)->log_font.weight, 500);
    // The console and the statistics overlay (toggle key 2, the frame rate alone).
    ASSERT_NE(g_app.p_console, nullptr);
    auto* stats = dynamic_cast<CThingStats*>(g_thing_list.FindByName("Stats"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->i_toggle_key, 3);
    EXPECT_EQ(stats->b_fps_only, 1);
    // Things take their ids in the order they were made.
    EXPECT_LT(g_app.p_thing_font->i_id, g_app.p_console->i_id);
    EXPECT_LT(g_app.p_console->i_id, g_app.p_camera->i_id);
    EXPECT_LT(g_app.p_camera->i_id, g_app.p_manager->i_id);
    EXPECT_LT(g_app.p_manager->i_id, g_app.p_building_manager->i_id);
    EXPECT_LT(g_app.p_building_manager->i_id, g_app.p_terrain->i_id);
    EXPECT_LT(g_app.p_terrain->i_id, stats->i_id);
}

TEST_F(GameModuleTest, ShutdownSavesTheSettingsAndDeletesDialogsFirst) {
    std::vector<int> deleted;
    g_deleted = &deleted;
    g_thing_list.AddThing(new TypedThing(kThingOther, 50));
    g_thing_list.AddThing(new TypedThing(kThingPicture, 200040));
    g_thing_list.AddThing(new TypedThing(kThingChoiceList, -2));
    g_thing_list.AddThing(new TypedThing(kThingTextBox, -2));
    // The settings live beside the executable.
    const std::string settings = platform::ExecutableDir() + "defaults.dat";
    std::remove(settings.c_str());
    app->Close();
    g_deleted = nullptr;
    ASSERT_EQ(deleted.size(), 4u);
    // Dialogs and choice lists, then pictures, then the rest.
    EXPECT_TRUE((deleted[0] == kThingTextBox && deleted[1] == kThingChoiceList) ||
                (deleted[0] == kThingChoiceList && deleted[1] == kThingTextBox));
    EXPECT_EQ(deleted[2], kThingPicture);
    EXPECT_EQ(deleted[3], kThingOther);
    EXPECT_TRUE(std::filesystem::exists(settings));
    EXPECT_EQ(g_app.p_item_manager, nullptr);
    EXPECT_EQ(g_app.p_script_engine, nullptr);
    EXPECT_EQ(g_thing_list.p_first, nullptr);
}

TEST_F(GameModuleTest, VersionPictureShowsTheShortVersion) {
    Frame(0.02);
    auto count_pictures = [] {
        int n = 0;
        for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next)
            if (node->p_thing->i_type == kThingPicture) ++n;
        return n;
    };
    CScriptPassVars pv;
    pv.var[0].SetInt(999);
    func_EntPicBrandVersion(&pv);
    EXPECT_TRUE(log.HasError("EntPicBrandVersion> first parm 999 is invalid."));
    EXPECT_EQ(count_pictures(), 0);

    pv.var[0].SetInt(g_app.p_camera->i_id);
    func_EntPicBrandVersion(&pv);
    EXPECT_EQ(count_pictures(), 1);
    CPic* pic = nullptr;
    for (ThingNode* node = g_thing_list.p_first; node; node = node->p_next)
        if (node->p_thing->i_type == kThingPicture) pic = dynamic_cast<CPic*>(node->p_thing);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->i_sort_level, 200040);
    EXPECT_STREQ(pic->st_resource_name, "PICVersion");
    EXPECT_FLOAT_EQ(pic->v_pos.x, 672.0f);
    EXPECT_FLOAT_EQ(pic->v_pos.y, 574.0f);
    EXPECT_NE(pic->GetSpriteTexture(), nullptr);
    EXPECT_EQ(g_app.p_thing_font->GetFont(0)->u_pen_color, 0xE3FFFFFFu);
    EXPECT_EQ(g_app.p_thing_font->GetFont(0)->u_draw_format, 0x11u);
}

// With the page opened the game holds still until the player is back in its window; with the
// browser turned off no page opens and the game goes on.
TEST_F(GameModuleTest, MakersPagePausesTheGameUntilItsWindowHasTheFocusAgain) {
    CScriptPassVars pv;
    Frame(0.02);
    func_LaunchKestruneSite(&pv);  // the tests' environment turns the browser off
    EXPECT_EQ(app->PauseCount(), 0u);
    EXPECT_EQ(Frame(0.02), 2);

    // A stand-in browser that opens nothing.
    TempDir bin;
    bin.Write("xdg-open", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(bin.File("xdg-open").c_str(), 0755), 0);
    ScopedEnv env("PELLOVAR_NO_BROWSER", nullptr);
    env.Set("PATH", (bin.path() + ":" + std::getenv("PATH")).c_str());
    using platform::WindowMessage;
    const WindowMessage not_back[] = {
        {platform::kWmKillFocus, 0, 0},
        {platform::kWmMouseMove, 0, 0},
        {platform::kWmKeyDown, platform::kVkReturn, 1 | platform::kKeyWasDown},  // held from before
    };
    const WindowMessage back[] = {
        {platform::kWmSetFocus, 0, 0},
        {platform::kWmKeyDown, platform::kVkSpace, 1},  // the window kept the focus
        {platform::kWmLButtonDown, 0, 0},
    };
    for (const WindowMessage& way_back : back) {
        SCOPED_TRACE(way_back.message);
        func_LaunchKestruneSite(&pv);
        func_LaunchKestruneSite(&pv);  // still one pause
        EXPECT_EQ(app->PauseCount(), 1u);
        EXPECT_EQ(app->b_ready, 0);
        for (const WindowMessage& message : not_back) app->HandleWindowMessage(message);
        EXPECT_EQ(app->PauseCount(), 1u);
        app->HandleWindowMessage(way_back);
        EXPECT_EQ(app->PauseCount(), 0u);
        EXPECT_EQ(app->b_ready, 1);
        EXPECT_EQ(Frame(0.02), 2);
    }
    std::remove(InternetShortcutPath().c_str());
}

TEST_F(GameModuleTest, MowingAndLoadingDialogLooks) {
    Frame(0.02);
    auto* box = new CTextBox;
    g_thing_list.AddThing(box);
    CScriptPassVars pv;
    pv.var[0].SetInt(box->i_id);
    func_DialogSetStyleMow(&pv);
    EXPECT_FLOAT_EQ(box->v_pos.x, 178.0f);
    EXPECT_FLOAT_EQ(box->v_pos.y, 188.0f);
    EXPECT_EQ(box->i_font, 2);
    EXPECT_FLOAT_EQ(box->f_text_y, 15.0f);
    EXPECT_FLOAT_EQ(box->f_text_height, 178.0f);
    EXPECT_FLOAT_EQ(box->f_ok_x, 200.0f);
    EXPECT_NE(box->OkIcon(), nullptr);
    func_DialogSetStyleLoad(&pv);
    EXPECT_FLOAT_EQ(box->f_text_y, 30.0f);
    EXPECT_FLOAT_EQ(box->f_text_height, 166.0f);
    // Not a text box: the function's own message, without the id.
    pv.var[0].SetInt(g_app.p_camera->i_id);
    func_DialogSetStyleMow(&pv);
    EXPECT_TRUE(log.HasError("DialogSetStyleMow got a bad id."));
    pv.var[0].SetInt(4242);
    func_DialogSetStyleLoad(&pv);
    EXPECT_TRUE(log.HasError("DialogSetStyleLoad got a bad id."));
}

}  // namespace
