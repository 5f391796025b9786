// The demo's panel beside the lawn (its script hud.c as the game has it) on a small world
// with a mower and the progress meter: the engine's line follows the mower whoever starts or
// stops it, a press of the engine's key while the engine stops starts it again once the stop is
// over, and a lawn the panel does not know (a mod's) is shown by its share mown alone.
#include <gtest/gtest.h>

#include <string>

#include "game/ent_mower.h"
#include "game/mow_functions.h"
#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "support/scoped_state.h"
#include "ui/message.h"
#include "ui/pic.h"
#include "ui/pic_meter.h"
#include "world/camera.h"
#include "world/ent_fixture.h"
#include "world/ent_item.h"
#include "demo_files.h"

namespace {

class DemoPanel : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"roll", "pop", "drop", "fall", "mow_stop1", "mow_loop1", "mow_start1"})
            world.files.Write(std::string("sound/") + name + ".wav", "sound");
        for (const char* script : {"script/hud.c", "script/engine_key.c"})
            world.files.Write(script, demo_files::ReadBytes(demo_files::kGame / script));
        Add3DFunctions();
        AddMowFunctions();
        input.SetDefaultBindings();
        world.StartSound();
        camera = new CCamera;
        world.list.AddThing(camera);
        g_app.p_camera = camera;
        banner = new CMessage;
        world.list.AddThing(banner);
        meter = new CPicMeter;
        meter->SetName("PROGRESS");
        meter->SetValue(0.0f);
        world.list.AddThing(meter);
    }
    void TearDown() override { world.list.DeleteAll(); }

    // The game's start script's level, then the panel, then a mower on the lawn.
    void StartPanel(int level) {
        CScript* global = engine.FindScript(0);
        const int var = global->AddVar("g_i_level", VAR_INT);
        global->GetVar(var)->SetInt(level);
        hud = new CEntItem;
        world.list.AddThing(hud);
        hud->SetName("Hud");
        ASSERT_GE(hud->LoadScript("script\\hud.c"), 0);
        world.Steps(1);
        NewMower();
    }
    void NewMower() {
        if (mower) mower->b_kill = 1;
        mower = nullptr;
        mower = new CEntMower;
        world.list.AddThing(mower);
        world.Steps(2);
    }
    std::string Text(const char* name) {
        const auto* pic = dynamic_cast<const CPic*>(world.list.FindByName(name));
        return pic ? pic->st_text : "(no " + std::string(name) + ")";
    }
    // The engine's state and what its key does ("S: stop" as "stop": the key's name is the
    // settings' and this world has none).
    std::string Engine() {
        const std::string key = Text("EngineKey");
        return Text("EngineState") + " / " + key.substr(key.find(": ") == std::string::npos ? 0 : key.find(": ") + 2);
    }
    // The engine's key as the player presses it: its binding tells the panel, then the mower
    // reads it in the same step.
    void PressEngineKey() {
        hud->RunFunction("ONSTARTKEY");
        input.vkeys[size_t(kVKStart)].b_pressed = 1;
        world.Steps(1);
        input.vkeys[size_t(kVKStart)].b_pressed = 0;
    }
    // The small world's zone has no "Mow" area, which each mower says; nothing else is wrong.
    void ExpectNoErrorButTheMissingMowArea() {
        for (const std::string& e : world.log.errors) EXPECT_NE(e.find("zone labeled Mow"), std::string::npos) << e;
    }
    // Steps until the mower's engine is in the state, at most `steps`.
    bool StepUntil(int32_t state, int steps) {
        for (int k = 0; k < steps && mower->i_engine_state != state; ++k) world.Steps(1);
        return mower->i_engine_state == state;
    }

    EntWorld world;
    ScopedWorkingDir cwd{world.files.path()};
    CScriptEngine engine;
    ScopedValue<CScriptEngine*> use_engine{g_app.p_script_engine, &engine};
    CInput input;
    ScopedValue<CInput*> use_input{g_app.p_input, &input};
    ScopedValue<CCamera*> keep_camera{g_app.p_camera, nullptr};
    CCamera* camera = nullptr;
    CMessage* banner = nullptr;
    CPicMeter* meter = nullptr;
    CEntItem* hud = nullptr;
    CEntMower* mower = nullptr;
};

TEST_F(DemoPanel, TheEngineLineFollowsTheMowerWhoeverStartsOrStopsIt) {
    StartPanel(1);
    EXPECT_EQ(Engine(), "Engine starting / stop");
    ASSERT_TRUE(StepUntil(kEngineRunning, 300));
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine on / stop");

    // Stopped by a script.
    mower->SetPower(0);
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine OFF / start");
    ASSERT_TRUE(StepUntil(kEngineOff, 200));
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine OFF / start");
    // Started by a script, stopped by the key, which the banner says.
    mower->SetPower(1);
    ASSERT_TRUE(StepUntil(kEngineRunning, 300));
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine on / stop");
    PressEngineKey();
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine OFF / start");
    EXPECT_EQ(std::u16string(banner->st_text).rfind(u"The engine is off: press ", 0), 0u);

    // Pressed while it stops: the mower takes no key then, the panel starts it once it is off.
    ASSERT_EQ(mower->i_engine_state, kEngineStopping);
    PressEngineKey();
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine starting / stop");
    ASSERT_TRUE(StepUntil(kEngineRunning, 400)) << "the start given once the stop was over";
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine on / stop");

    // Pressed twice while it stops: the second press takes the start back.
    PressEngineKey();
    world.Steps(1);
    ASSERT_EQ(mower->i_engine_state, kEngineStopping);
    PressEngineKey();
    PressEngineKey();
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine OFF / start");
    ASSERT_TRUE(StepUntil(kEngineOff, 200));
    world.Steps(50);
    EXPECT_EQ(mower->i_engine_state, kEngineOff);
    EXPECT_EQ(Engine(), "Engine OFF / start");
    ExpectNoErrorButTheMissingMowArea();
}

TEST_F(DemoPanel, ALawnOfTheDemoIsCountedAndAModsLawnIsShownByItsShareAlone) {
    StartPanel(1);
    EXPECT_EQ(Text("GrassLeft"), "0% mown - 17 of 17 squares of long grass left");
    meter->SetValue(0.29f);
    world.Steps(1);
    EXPECT_EQ(Text("GrassLeft"), "29% mown - 12 of 17 squares of long grass left");

    // A mod runs (its start script's item is "ModStart") and puts its own mower on its lawn.
    auto* mod = new CEntItem;
    world.list.AddThing(mod);
    mod->SetName("ModStart");
    meter->SetValue(0.0f);
    NewMower();
    EXPECT_EQ(Text("GrassLeft"), "0% mown");
    const std::u16string banner_before = banner->st_text;
    for (float share : {0.3f, 0.9f, 0.95f, 0.99f}) {
        meter->SetValue(share);
        world.Steps(1);
        EXPECT_EQ(Text("GrassLeft"), std::to_string(int(share * 100.0f)) + "% mown");
    }
    EXPECT_EQ(std::u16string(banner->st_text), banner_before) << "no banner of squares left";
    meter->SetValue(1.0f);
    world.Steps(1);
    EXPECT_EQ(Text("GrassLeft"), "All the long grass is mown!");

    // The mod gone and the game's lawn back with a new mower: counted again.
    mod->b_kill = 1;
    meter->SetValue(0.0f);
    NewMower();
    EXPECT_EQ(Text("GrassLeft"), "0% mown - 17 of 17 squares of long grass left");
    ExpectNoErrorButTheMissingMowArea();
}

// Under a start script that declares no level (a mod's own game), the panel runs and knows
// no lawn.
TEST_F(DemoPanel, WithoutTheStartScriptsLevelThePanelKnowsNoLawn) {
    hud = new CEntItem;
    world.list.AddThing(hud);
    hud->SetName("Hud");
    ASSERT_GE(hud->LoadScript("script\\hud.c"), 0);
    world.Steps(1);
    NewMower();
    EXPECT_EQ(Text("GrassLeft"), "0% mown");
    EXPECT_EQ(Engine(), "Engine starting / stop");
    ExpectNoErrorButTheMissingMowArea();
}

}  // namespace
