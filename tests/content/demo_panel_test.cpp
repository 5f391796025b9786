// The demo's panel beside the lawn (its script hud.c as the game has it) on a small world
// with a mower and the progress meter: the engine's line follows the mower through the presses
// of its key and the panel's own StopEngine and StartEngine, a start asked for while the engine
// stops is given once the stop is over, and a lawn the panel does not know (a mod's) is shown
// by its share mown alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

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
        StartPanelAndMower();
    }
    // The panel and a mower, under whatever level the start script declared.
    void StartPanelAndMower() {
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
    bool Stopping() const {
        return mower->i_engine_state == kEngineStopRequested || mower->i_engine_state == kEngineStopping;
    }
    // What the engine's line should say of the mower as it is: starting also while a start
    // asked for during a stop is still to come.
    std::string Due(bool start_to_come) const {
        switch (mower->i_engine_state) {
        case kEngineRunning: return "Engine on / stop";
        case kEngineStartRequested:
        case kEngineStarting: return "Engine starting / stop";
        default: return start_to_come ? "Engine starting / stop" : "Engine OFF / start";
        }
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

// What starts or stops the engine: the player's key, or a script through the panel's calls
// (EntRunFunction(i_hud, "StopEngine") and "StartEngine").
enum class Act { kPress, kStopEngine, kStartEngine };
struct Timed {
    int step;  // from the engine running
    Act act;
};
struct EngineCase {
    const char* what;
    std::vector<Timed> acts;
    int32_t state_at_end;
};

// Each case starts from a running engine; the line is compared with the mower at every step
// up to 700 (the longest case starts again at step 372 and runs at 643). The panel may be a
// step off where the mower changes (it thinks before or after the mower), never more.
TEST_F(DemoPanel, TheEngineLineFollowsTheKeyAndThePanelsOwnCalls) {
    const EngineCase cases[] = {
        {"pressed", {{0, Act::kPress}}, kEngineOff},
        {"pressed and pressed again once off", {{0, Act::kPress}, {160, Act::kPress}}, kEngineRunning},
        {"pressed again while it stops", {{0, Act::kPress}, {50, Act::kPress}}, kEngineRunning},
        {"pressed again as the stop ends", {{0, Act::kPress}, {95, Act::kPress}}, kEngineRunning},
        {"pressed again as the stop is over", {{0, Act::kPress}, {101, Act::kPress}}, kEngineRunning},
        {"pressed again just after the stop", {{0, Act::kPress}, {120, Act::kPress}}, kEngineRunning},
        {"pressed twice while it stops", {{0, Act::kPress}, {50, Act::kPress}, {51, Act::kPress}}, kEngineOff},
        {"pressed twice, the second after the start", {{0, Act::kPress}, {50, Act::kPress}, {300, Act::kPress}},
         kEngineOff},
        {"pressed while it starts", {{0, Act::kPress}, {160, Act::kPress}, {200, Act::kPress}}, kEngineOff},
        {"stopped by a script", {{0, Act::kStopEngine}}, kEngineOff},
        {"stopped by a script while it starts", {{0, Act::kPress}, {160, Act::kPress}, {200, Act::kStopEngine}},
         kEngineOff},
        {"stopped by a script and started by one", {{0, Act::kStopEngine}, {160, Act::kStartEngine}}, kEngineRunning},
        {"started by a script while it stops", {{0, Act::kStopEngine}, {50, Act::kStartEngine}}, kEngineRunning},
        {"a script's stop takes back a press's start", {{0, Act::kPress}, {50, Act::kPress}, {80, Act::kStopEngine}},
         kEngineOff},
        {"a press stops what a script started", {{0, Act::kStopEngine}, {160, Act::kStartEngine}, {200, Act::kPress}},
         kEngineOff},
        {"calls that change nothing", {{10, Act::kStartEngine}, {20, Act::kStopEngine}, {200, Act::kStopEngine}},
         kEngineOff},
    };
    StartPanel(1);
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.what);
        NewMower();
        ASSERT_TRUE(StepUntil(kEngineRunning, 300));
        world.Steps(1);
        // The steps where the line said something else than the mower, and where the mower's
        // engine changed.
        std::vector<int> off_steps;
        std::vector<int> changes;
        int32_t last_state = mower->i_engine_state;
        bool start_to_come = false;
        size_t next = 0;
        for (int step = 0; step < 700; ++step) {
            const bool pressed = next < c.acts.size() && c.acts[next].step == step && c.acts[next].act == Act::kPress;
            if (next < c.acts.size() && c.acts[next].step == step) {
                const Act act = c.acts[next++].act;
                // A start asked for while the engine stops is the panel's to give; a second press
                // or a stop meanwhile takes it back.
                if (act == Act::kPress) start_to_come = Stopping() && !start_to_come;
                if (act == Act::kStartEngine) start_to_come = start_to_come || Stopping();
                if (act == Act::kStopEngine) start_to_come = false;
                if (act == Act::kStopEngine) hud->RunFunction("StopEngine");
                if (act == Act::kStartEngine) hud->RunFunction("StartEngine");
            }
            if (pressed) {
                PressEngineKey();
            } else {
                world.Steps(1);
            }
            if (mower->i_engine_state == kEngineStartRequested || mower->i_engine_state == kEngineStarting)
                start_to_come = false;
            if (mower->i_engine_state != last_state) changes.push_back(step);
            last_state = mower->i_engine_state;
            if (Engine() != Due(start_to_come)) off_steps.push_back(step);
        }
        std::erase_if(off_steps, [&changes](int step) {
            return std::any_of(changes.begin(), changes.end(), [step](int change) { return std::abs(step - change) <= 1; });
        });
        EXPECT_EQ(mower->i_engine_state, c.state_at_end);
        EXPECT_TRUE(off_steps.empty()) << off_steps.size() << " steps from " << off_steps.front() << " to "
                                       << off_steps.back() << ", at the end " << Engine() << " where the mower's is "
                                       << Due(start_to_come);
    }
    ExpectNoErrorButTheMissingMowArea();
}

// A press that stops the engine says on the banner how to start it again; a press while the
// mower is held by a pause above its own does nothing, to the mower or the line.
TEST_F(DemoPanel, APressThatStopsTheEngineSaysSoAndAHeldMowerTakesNone) {
    StartPanel(1);
    ASSERT_TRUE(StepUntil(kEngineRunning, 300));
    world.Steps(1);
    PressEngineKey();
    EXPECT_EQ(Engine(), "Engine OFF / start");
    EXPECT_EQ(std::u16string(banner->st_text).rfind(u"The engine is off: press ", 0), 0u);
    ASSERT_TRUE(StepUntil(kEngineOff, 200));

    ScopedValue<int32_t> held{g_app.i_pause_level, 1};
    PressEngineKey();
    world.Steps(300);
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

// A script that makes a mower and stops it at once, before the panel has looked: the panel
// stops the new one and shows it stopping.
TEST_F(DemoPanel, AScriptStopsAMowerItHasJustMade) {
    StartPanel(1);
    ASSERT_TRUE(StepUntil(kEngineRunning, 300));
    mower->b_kill = 1;
    mower = new CEntMower;
    world.list.AddThing(mower);
    hud->RunFunction("StopEngine");
    world.Steps(1);
    EXPECT_EQ(Engine(), "Engine OFF / start");
    ASSERT_TRUE(StepUntil(kEngineOff, 200));
    world.Steps(100);
    EXPECT_EQ(mower->i_engine_state, kEngineOff);
    EXPECT_EQ(Engine(), "Engine OFF / start");
    ExpectNoErrorButTheMissingMowArea();
}

// Under a start script that declares no level (a mod's own game), the panel runs and knows
// no lawn.
TEST_F(DemoPanel, WithoutTheStartScriptsLevelThePanelKnowsNoLawn) {
    ASSERT_NO_FATAL_FAILURE(StartPanelAndMower());
    EXPECT_EQ(Text("GrassLeft"), "0% mown");
    EXPECT_EQ(Engine(), "Engine starting / stop");
    ExpectNoErrorButTheMissingMowArea();
}

}  // namespace
