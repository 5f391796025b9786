// The guide's worked example of a scripted item that reacts to the mower, as a mod maker follows
// it: the quick start's commands and then the example's, taken from docs/modding.md and run in
// an empty folder outside the tree (its PELLOVAR folder stands for the clone: build/tools is this
// build's tools, build/pellovar a game directory of the test's own, where the mod is installed).
// The crow the commands built is then made as the lab's start script makes it, in a world of
// the test's own, and touched as the mower touches items, on every step of each bump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "support/guide_commands.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "world/ent_item.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ShellLines(const std::string& heading) {
    return GuideShellLines(std::string(PELLOVAR_DOCS_DIR) + "/modding.md", heading);
}

// The mower's touch of the items round it, as the mower sends it on each of its steps.
void TouchAsTheMowerDoes(CThingList& list, const Vector3& where) {
    TouchInfo touch;
    touch.p_position = &where;
    touch.f_hit = 1.0f;  // the engine runs
    touch.f_radius = 1.0f;
    int msg = kMsgTouched;
    list.BroadcastMessage(&msg, &touch, kThingScriptedItem);
}

}  // namespace

TEST(ScriptedItemExample, TheGuidesCrowIsBuiltCheckedAndCawsOncePerBump) {
    const std::vector<std::string> quick = ShellLines("## Quick start");
    const std::vector<std::string> crow = ShellLines("## A scripted item that reacts to the mower");
    ASSERT_GT(quick.size(), 10u);
    ASSERT_GT(crow.size(), 10u) << "no ```sh block under \"## A scripted item that reacts to the mower\"";
    ASSERT_EQ(quick.front().rfind("PELLOVAR=", 0), 0u);
    ASSERT_EQ(quick.back().rfind("\"$PELLOVAR/tools/play\"", 0), 0u);

    TempDir clone, work, game;
    fs::create_directories(clone.File("build"));
    fs::create_directories(game.File("mod"));
    fs::create_directory_symlink(fs::path(PELLOVAR_BUILD_DIR) / "tools", clone.File("build/tools"));
    fs::create_directory_symlink(fs::path(game.path()), clone.File("build/pellovar"));
    std::string script = "set -e\ncd '" + work.path() + "'\nPELLOVAR='" + clone.path() + "'\n";
    for (size_t k = 1; k + 1 < quick.size(); ++k) script += quick[k] + "\n";
    for (const std::string& line : crow) script += line + "\n";
    work.Write("commands.sh", script);
    const std::string run = "bash '" + work.File("commands.sh") + "' > '" + work.File("out.txt") + "' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << work.Read("out.txt") << "\nthe commands:\n" << script;
    ASSERT_TRUE(fs::is_regular_file(game.File("mod/lab/script/crow.c")));

    // The crow, made and placed as the lab's start script makes it, in a world of its own.
    LogCapture log;
    platform::TestClock clock;
    platform::ScopedClock use_clock(&clock);
    CThingList list;
    ScopedValue<CThingList*> use_list(g_app.p_thing_list, &list);
    CScriptEngine engine;
    ScopedValue<CScriptEngine*> use_engine(g_app.p_script_engine, &engine);
    Add3DFunctions();
    auto* item = new CEntItem();
    ASSERT_NE(list.AddThing(item), -1);
    item->SetName("Crow");
    ASSERT_NE(item->LoadScript(game.File("mod/lab/script/crow.c").c_str()), -1);
    item->v_pos = Vector3(10, 0, 10);
    const int32_t id = item->i_id;
    const Vector3 against(10.5f, 0, 10);
    auto steps = [&](int n, bool touching) {
        for (int k = 0; k < n && list.FindById(id); ++k) {
            clock.AdvanceMs(10);
            list.ThinkAll();
            if (touching) TouchAsTheMowerDoes(list, against);
        }
    };
    steps(1, false);  // its first step: ONCREATE and MAIN
    for (int bump = 0; bump < 3; ++bump) {
        steps(40, true);   // 0.4 s against it: one bump, forty touches
        steps(60, false);  // the mower backs off
    }
    steps(5, false);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Caw! (bump 1)", "Caw! (bump 2)", "Caw! (bump 3)",
                                                      "The crow flies off."}));
    EXPECT_EQ(log.errors, std::vector<std::string>{});
    EXPECT_EQ(list.FindById(id), nullptr);
    list.DeleteAll();
}
