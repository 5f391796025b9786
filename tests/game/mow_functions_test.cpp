// The game's script functions for money, reputation, saving and loading, the version, the mod
// directories and the maker's page, called from scripts and through their call records.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/game_info.h"
#include "game/game_module.h"
#include "game/game_things.h"
#include "game/mod_session.h"
#include "game/mod_list.h"
#include "game/mow_functions.h"
#include "game/player_data.h"
#include "platform/clock.h"
#include "scene/thing_list.h"
#include "game_fixture.h"
#include "script/script_native.h"
#include "script/script_owner.h"
#include "shell/app_context.h"
#include "scriptlib/function_index.h"
#include "scriptlib/registration.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "platform/input_source.h"
#include "world/camera.h"
#include "support/special_files.h"
#include "support/utf16_file.h"

namespace {

class MowFunctionsTest : public GameDirTest {
protected:
    // Each test lists the mods of its own directory: none read before it.
    void SetUp() override {
        g_game_info.mod_listing = CModListing();
        AddMowFunctions();
    }
    void TearDown() override { g_game_info.mod_listing = CModListing(); }
    // Runs the script's Main once, as a scripted item would on its first step.
    void Run(const std::string& text) {
        dir.Write("test.c", Utf16File("void Main()\n{\n" + text + "}\n"));
        CScriptOwner owner(engine.engine.get(), 1);
        ASSERT_TRUE(owner.Load("test.c"));
        owner.Step();
    }
    int32_t GlobalInt(const char* upper_name) {
        CScript* global = engine.Global();
        CScriptVar* var = global->GetVar(global->FindVar(upper_name));
        return var ? var->GetInt() : -12345;
    }
    float GlobalFloat(const char* upper_name) {
        CScript* global = engine.Global();
        CScriptVar* var = global->GetVar(global->FindVar(upper_name));
        return var ? var->GetFloat() : -12345.0f;
    }
    std::string GlobalText(const char* upper_name) {
        CScript* global = engine.Global();
        CScriptVar* var = global->GetVar(global->FindVar(upper_name));
        return var ? NarrowParm(*var) : "?";
    }
    CPlayerData& Player() { return *g_game_info.p_player_data; }

    PlayerScope player;
};

TEST_F(MowFunctionsTest, RegistersTheGameFunctionsIntoTheGlobalScript) {
    CScript* global = engine.Global();
    for (const char* name : {"MONEYSET", "MONEYGET", "MONEYMOD", "REPUTATIONSET", "REPUTATIONGET", "REPUTATIONMOD",
                             "SAVEGAME", "LOADGAME", "GETSAVEDESCRIPTION", "LAUNCHKESTRUNESITE", "SETMOWEDTILE",
                             "SETMOWERCLIPPINGS", "MOWSETDRUNK", "GETVERSIONFLOAT", "GETMODCOUNT", "GETMODNAME",
                             "MODRUN"})
        EXPECT_GE(global->FindFunction(name), 0) << name;
}

TEST_F(MowFunctionsTest, WithoutAScriptEngineNothingIsRegistered) {
    CScriptEngine* engine_before = g_app.p_script_engine;
    g_app.p_script_engine = nullptr;
    AddMowFunctions();
    g_app.p_script_engine = engine_before;
    EXPECT_TRUE(log.HasError("Scripting engine not initted, can't add mow functions."));
}

TEST_F(MowFunctionsTest, ScriptSaveHasTheExpectedBytesAndLoadsBack) {
    Run("global int g_i_level = 1000;\nMoneySet(1234);\nReputationSet(12.5);\n"
        "SaveGame(\"Test save\", \"test.sav\");\n");
    const std::string bytes = ReadFile("test.sav");
    ASSERT_GT(bytes.size(), 276u);
    const std::string head("\x0C\x01\x00\x00\x00\x00\x80\x3F\x00\x00\x48\x41\xD2\x04\x00\x00", 16);
    EXPECT_EQ(bytes.substr(0, 16), head);
    EXPECT_EQ(bytes.substr(16, 256), std::string("Test save") + std::string(247, '\0'));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\xE8\x03\x00\x00", 4));
    // Script 0's variable with its value (1000 is E8 03 too) follows the record.
    EXPECT_NE(bytes.find(std::string("G_I_LEVEL")), std::string::npos);

    Run("MoneySet(5);\nReputationSet(1.0);\ng_i_level = 3;\nSaveGame(\"Other\", \"other.sav\");\n"
        "LoadGame(\"test.sav\");\nglobal int g_i_money = 0;\nglobal float g_f_rep = 0.0;\n"
        "global string g_st_desc = \"\";\nglobal string g_st_none = \"\";\ng_i_money = MoneyGet();\n"
        "g_f_rep = ReputationGet();\ng_st_desc = GetSaveDescription(\"other.sav\");\n"
        "g_st_none = GetSaveDescription(\"nothing.sav\");\n");
    EXPECT_EQ(GlobalInt("G_I_MONEY"), 1234);
    EXPECT_FLOAT_EQ(GlobalFloat("G_F_REP"), 12.5f);
    EXPECT_EQ(GlobalInt("G_I_LEVEL"), 1000);
    EXPECT_STREQ(Player().st_description, "Test save");
    EXPECT_EQ(GlobalText("G_ST_DESC"), "Other");
    EXPECT_EQ(GlobalText("G_ST_NONE"), "Empty");
}

TEST_F(MowFunctionsTest, ScriptFileNamesStayInsideTheGameDirectory) {
    TempDir outside;
    const std::string escape = std::filesystem::relative(outside.File("x.sav"), dir.path()).string();
    ASSERT_EQ(escape.rfind("..", 0), 0u);
    Run("SaveGame(\"Escape\", \"" + escape + "\");\nLoadGame(\"../x.sav\");\n");
    EXPECT_FALSE(std::filesystem::exists(outside.File("x.sav")));
    EXPECT_TRUE(log.HasError("SaveGame> the file name " + escape +
                             " is refused: it must stay inside the game's directory."));
    EXPECT_TRUE(log.HasError("LoadGame> the file name ../x.sav is refused: it must stay inside the game's directory."));
}

// One call through the handler's own record with the declared types.
struct Call {
    explicit Call(const char* name) : info(FindScriptFunctionInfo(name)) {
        for (int p = 0; p < info->parm_count; ++p) pv.var[p].SetType(info->parms[p]);
        pv.var_return.SetType(info->result);
    }
    Call& Int(int p, int32_t v) { return pv.var[p].SetInt(v), *this; }
    Call& Float(int p, float v) { return pv.var[p].SetFloat(v), *this; }
    Call& Run() { return info->handler(&pv), *this; }
    const ScriptFunctionInfo* info;
    CScriptPassVars pv;
};

TEST_F(MowFunctionsTest, MoneyTable) {
    struct Case { const char* fn; int32_t start, arg, money, result; };
    const Case cases[] = {
        {"MoneyMod", 3, -5, 0, 0},
        {"MoneyMod", 10, 5, 15, 15},
        {"MoneyMod", 2000000000, 2000000000, 2000000000, 2000000000},
        {"MoneyMod", 1999999990, 100, 2000000000, 2000000000},
        {"MoneyMod", -5, 0, 0, 0},  // a stored value below 0 clamps on the next change
        {"MoneySet", 3, -5, -5, 0},
        {"MoneySet", 3, 2147483647, 2147483647, 0},
    };
    for (const Case& c : cases) {
        Player().i_money = c.start;
        Call call(c.fn);
        call.Int(0, c.arg).Run();
        EXPECT_EQ(Player().i_money, c.money) << c.fn << " " << c.start << " " << c.arg;
        if (std::strcmp(c.fn, "MoneyMod") == 0) {
            EXPECT_EQ(call.pv.var_return.GetInt(), c.result);
        }
        EXPECT_EQ(Call("MoneyGet").Run().pv.var_return.GetInt(), c.money);
    }
}

TEST_F(MowFunctionsTest, ReputationTable) {
    struct Case { const char* fn; float start, arg, reputation; };
    const Case cases[] = {
        {"ReputationMod", 95, 10, 100}, {"ReputationMod", 0, -1, 0}, {"ReputationMod", 0, 150, 100},
        {"ReputationMod", 20, 2.5f, 22.5f}, {"ReputationSet", 0, 500, 500}, {"ReputationSet", 0, -3, -3},
    };
    for (const Case& c : cases) {
        Player().f_reputation = c.start;
        Call call(c.fn);
        call.Float(0, c.arg).Run();
        EXPECT_FLOAT_EQ(Player().f_reputation, c.reputation) << c.fn << " " << c.start << " " << c.arg;
        if (std::strcmp(c.fn, "ReputationMod") == 0) {
            EXPECT_FLOAT_EQ(call.pv.var_return.GetFloat(), c.reputation);
        }
        EXPECT_FLOAT_EQ(Call("ReputationGet").Run().pv.var_return.GetFloat(), c.reputation);
    }
}

// A reputation that is not a number is refused where the script's call reaches the game: the
// reputation, what ReputationGet gives and what a save holds and loads back stay as they were.
TEST_F(MowFunctionsTest, AReputationThatIsNotFiniteIsRefusedAndTheSaveKeepsTheOld) {
    Run("ReputationSet(12.5);\nfloat bad = 0.0;\nbad /= 0.0;\nReputationSet(bad);\nfloat big = 1.0e39;\n"
        "float r = ReputationMod(big);\nglobal float g_f_rep = 0.0;\ng_f_rep = ReputationGet();\n"
        "SaveGame(\"Kept\", \"kept.sav\");\n");
    EXPECT_TRUE(log.HasError("ReputationSet> parm 1 is not a finite number; nothing is changed."));
    EXPECT_TRUE(log.HasError("ReputationMod> parm 1 is not a finite number; nothing is changed."));
    EXPECT_FLOAT_EQ(GlobalFloat("G_F_REP"), 12.5f);
    Run("ReputationSet(3.0);\nLoadGame(\"kept.sav\");\ng_f_rep = ReputationGet();\n");
    EXPECT_FLOAT_EQ(GlobalFloat("G_F_REP"), 12.5f);
}

TEST_F(MowFunctionsTest, VersionAndTheFunctionsThatDoNothing) {
    EXPECT_FLOAT_EQ(Call("GetVersionFloat").Run().pv.var_return.GetFloat(), 1.05f);
    const CPlayerData before = Player();
    Call("SetMowedTile").Int(0, 3).Run();
    Call("MowSetDrunk").Int(0, 1).Run();
    Call clippings("SetMowerClippings");
    clippings.pv.var[0].SetText(u"script\\grass.pss", 16);
    clippings.Run();
    EXPECT_EQ(std::memcmp(&before, &Player(), sizeof before), 0);
    EXPECT_TRUE(log.errors.empty());
}

// A menu counts the mods, then asks for each name: the names are those of the listing it
// counted, however often it asks, and the next count reads the folder again.
TEST_F(MowFunctionsTest, ModNamesFollowTheListingTheMenuCounted) {
    dir.Write("mod/beta/mod_info.txt", "mod_name|Night Shift\r\n");
    dir.Write("mod/gamma/mod_info.txt", "mod_name|Dawn Patrol\r\n");
    auto name = [](int n) { return NarrowParm(Call("GetModName").Int(0, n).Run().pv.var_return); };
    EXPECT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 2);
    dir.Write("mod/alpha/mod_info.txt", "mod_name|Alpha Lawns\r\n");
    EXPECT_EQ(name(1), "Night Shift");
    EXPECT_EQ(name(2), "Dawn Patrol");
    EXPECT_EQ(name(3), "(no mod_name in mod_info.txt?)");
    EXPECT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 3);
    EXPECT_EQ(name(1), "Alpha Lawns");
    EXPECT_EQ(name(3), "Dawn Patrol");
}

TEST_F(MowFunctionsTest, ModsAreTheSubDirectoriesOfModInNameOrder) {
    dir.Write("mod/beta/mod_info.txt", "author|someone\r\nMOD_NAME|Night Shift\r\n");
    dir.Write("mod/alpha/mod_info.txt", "mod_name|Alpha Lawns\r\n");
    dir.Write("mod/notes", "a file, not a mod");
    dir.Write("mod/readme.txt", "a file, not a mod");
    // "mod\\*." takes the names without a dot, as the sample mod's readme says.
    dir.Write("mod/a.b/mod_info.txt", "mod_name|Dotted\r\n");
    // What a reader outside "mod\" would find: the directory of that name in the game's own.
    dir.Write("alpha/mod_info.txt", "mod_name|Wrong place\r\n");
    TempDir outside;
    outside.Write("mod_info.txt", "mod_name|Outside\r\n");
    std::filesystem::create_directory_symlink(outside.path(), dir.path() + "mod/linked");

    EXPECT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 2);
    auto name = [](int n) { return NarrowParm(Call("GetModName").Int(0, n).Run().pv.var_return); };
    EXPECT_EQ(name(1), "Alpha Lawns");
    EXPECT_EQ(name(2), "Night Shift");
    EXPECT_EQ(name(0), "(no mod_name in mod_info.txt?)");
    EXPECT_EQ(name(3), "(no mod_name in mod_info.txt?)");
    EXPECT_EQ(name(-1), "(no mod_name in mod_info.txt?)");
    std::filesystem::remove(dir.path() + "mod/alpha/mod_info.txt");
    EXPECT_EQ(name(1), "(no mod_name in mod_info.txt?)");
    EXPECT_TRUE(log.HasError("Error loading mod info for dir alpha."));
    // The listing leaves the working directory where it was.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::path(dir.path()).parent_path());

    std::filesystem::remove_all(dir.path() + "mod");
    EXPECT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 0);
    Call("ModRun").Int(0, 1).Run();
    EXPECT_TRUE(log.HasError("ModRun> there is no mod 1."));
}

// ModRun starts a mod as the game starts itself: the mod's "script\\init.c" in a scripted item,
// named for the caller to find only when the script loaded; a mod without one, or with one
// the engine cannot read, starts nothing, says which and leaves nothing behind.
TEST_F(MowFunctionsTest, ModRunStartsTheModsStartScriptOrSaysWhyNot) {
    dir.Write("mod/ansi/script/init.c", "void Main()\r\n{\r\n}\r\n");
    dir.Write("mod/bare/mod_info.txt", "mod_name|Bare\r\n");
    dir.Write("mod/good/script/init.c", Utf16File("void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\nLogMsg(\"the mod runs as $i_my_id$\");\n}\n"));
    CThingList things;
    ScopedValue<CThingList*> use_things(g_app.p_thing_list, &things);
    struct Case {
        int n;
        const char* error;  // "" when the mod starts
    };
    const Case cases[] = {
        {1, "ModRun> mod 1 did not start: its start script mod\\ansi\\script\\init.c did not load."},
        {2, "ModRun> mod 2 did not start: its start script mod\\bare\\script\\init.c did not load."},
        {3, ""},
        {0, "ModRun> there is no mod 0."},
        {4, "ModRun> there is no mod 4."},
    };
    const auto count_things = [&things] {
        int count = 0;
        while (things.GetNext()) ++count;
        return count;
    };
    things.AddThing(new CThing);  // the menu's own, which stays
    for (const Case& c : cases) {
        log.errors.clear();
        log.messages.clear();
        const int things_before = count_things();
        const int scripts_before = engine.engine->CountActiveScripts();
        Call("ModRun").Int(0, c.n).Run();
        CThing* started = things.FindByName("ModStart");
        const bool live = started && !started->b_kill;
        things.ThinkAll();
        if (*c.error) {
            EXPECT_FALSE(live) << c.n;
            EXPECT_TRUE(log.HasError(c.error)) << c.n;
            // Back on the menu, nothing of the mod is left: no thing and no script.
            EXPECT_EQ(count_things(), things_before) << c.n;
            EXPECT_EQ(engine.engine->CountActiveScripts(), scripts_before) << c.n;
            continue;
        }
        ASSERT_TRUE(live) << c.n;
        EXPECT_TRUE(log.errors.empty()) << log.errors[0];
        EXPECT_TRUE(log.HasMessage("the mod runs as " + std::to_string(started->i_id)));
        started->b_kill = 1;
        things.ThinkAll();
    }
}

// A menu names its mods by the listing it counted and starts the one it named: a mod folder made
// (or removed) since the count changes neither the names nor which mod a number starts, until
// the menu counts again.
TEST_F(MowFunctionsTest, ModRunStartsTheModTheCountedListingNames) {
    const auto start = [](const char* mod) {
        return Utf16File(std::string("void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\nLogMsg(\"") + mod +
                         " runs\");\n}\n");
    };
    dir.Write("mod/beta/mod_info.txt", "mod_name|Night Shift\r\n");
    dir.Write("mod/beta/script/init.c", start("beta"));
    dir.Write("mod/gamma/mod_info.txt", "mod_name|Dawn Patrol\r\n");
    dir.Write("mod/gamma/script/init.c", start("gamma"));
    CThingList things;
    ScopedValue<CThingList*> use_things(g_app.p_thing_list, &things);
    const auto run = [&](int n) {
        log.messages.clear();
        Call("ModRun").Int(0, n).Run();
        things.ThinkAll();
        for (CThing* thing = things.FindByName("ModStart"); thing; thing = things.FindByName("ModStart")) {
            thing->b_kill = 1;
            things.ThinkAll();
        }
    };
    ASSERT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 2);
    dir.Write("mod/alpha/mod_info.txt", "mod_name|Alpha Lawns\r\n");
    dir.Write("mod/alpha/script/init.c", start("alpha"));
    EXPECT_EQ(NarrowParm(Call("GetModName").Int(0, 1).Run().pv.var_return), "Night Shift");
    run(1);
    EXPECT_TRUE(log.HasMessage("beta runs"));
    run(2);
    EXPECT_TRUE(log.HasMessage("gamma runs"));
    log.errors.clear();
    run(3);
    EXPECT_TRUE(log.HasError("ModRun> there is no mod 3."));
    ASSERT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 3);
    run(1);
    EXPECT_TRUE(log.HasMessage("alpha runs"));
}

// A mod's Main that comes to its end while the mod's item stays leaves the game waiting for
// the item: one line says so, once; a mod that waits, or ends its item, is not told anything.
TEST_F(MowFunctionsTest, AModWhoseMainReturnsWithoutEndingIsToldSoOnce) {
    const char* const kEnd = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n";
    dir.Write("mod/a_returns/script/init.c", Utf16File(std::string(kEnd) + "void Main()\n{\nWait(20);\n}\n"));
    dir.Write("mod/b_waits/script/init.c", Utf16File(std::string(kEnd) + "void Main()\n{\nWait(100000);\n}\n"));
    dir.Write("mod/c_ends/script/init.c", Utf16File(std::string(kEnd) + "void Main()\n{\nEntKill(i_my_id);\n}\n"));
    Add3DFunctions();  // EntKill
    CThingList things;
    ScopedValue<CThingList*> use_things(g_app.p_thing_list, &things);
    platform::TestClock clock;
    platform::ScopedClock use_clock(&clock);
    ASSERT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 3);
    const std::string told = "The start script mod\\a_returns\\script\\init.c of ModStart has come to the end of its "
                             "Main, and its item is still there: the game waits for the item to go (EntKill(i_my_id) "
                             "ends the mod).";
    for (int n = 1; n <= 3; ++n) {
        log.messages.clear();
        Call("ModRun").Int(0, n).Run();
        CThing* started = things.FindByName("ModStart");
        ASSERT_NE(started, nullptr) << n;
        for (int step = 0; step < 5; ++step) {
            clock.AdvanceMs(10);
            things.ThinkAll();
        }
        const auto count = std::count_if(log.messages.begin(), log.messages.end(),
                                         [](const std::string& m) { return m.find("has come to the end") != std::string::npos; });
        EXPECT_EQ(count, n == 1 ? 1 : 0) << n;
        if (n == 1) {
            EXPECT_TRUE(log.HasMessage(told)) << ::testing::PrintToString(log.messages);
        }
        // The mod that ended its item is gone already.
        if (CThing* still = things.FindByName("ModStart")) still->b_kill = 1;
        things.ThinkAll();
        EXPECT_EQ(things.FindByName("ModStart"), nullptr) << n;
    }
}

// What a mod's session needs of the game: the things the game makes first (a banner, the start
// script's item), its key bindings on a keyboard of the test's, and a clean session.
class ModSessionTest : public MowFunctionsTest {
protected:
    void SetUp() override {
        MowFunctionsTest::SetUp();
        Add3DFunctions();  // BindKeyToScript, EntKill
        g_game_info.mod_session = CModSession();
        auto keys = std::make_unique<platform::TestInputSource>();
        keyboard = keys.get();
        ASSERT_EQ(input.Init(nullptr, std::move(keys)), platform::Result::Ok);
        dir.Write("script/init.c", Utf16File(std::string(kEnd) +
                                             "void Main()\n{\nLogMsg(\"the start menu\");\n"
                                             "BindKeyToScript(\"f5\", \"script\\\\f5.c\", 0);\nWait(100000);\n}\n"));
        dir.Write("script/f5.c", Utf16File("void Main()\n{\nLogMsg(\"f5 ran\");\n}\n"));
    }
    void TearDown() override {
        g_game_info.mod_session = CModSession();
        MowFunctionsTest::TearDown();
    }
    // A logic step as the game runs it: the things think, then the game module's step.
    void StepGame() {
        clock.AdvanceMs(10);
        things.ThinkAll();
        GameStep();
    }
    // The runs of the key's scripts a press of it made, by the lines they log.
    int Press(uint8_t dik, const std::string& line) {
        const auto before = std::count(log.messages.begin(), log.messages.end(), line);
        keyboard->Hold(dik);
        input.Poll();
        keyboard->Hold(dik, false);
        input.Poll();
        return int(std::count(log.messages.begin(), log.messages.end(), line) - before);
    }
    int PressF9() { return Press(67, "f9 ran"); }
    void EndMod() {
        CThing* mod = things.FindByName("ModStart");
        ASSERT_NE(mod, nullptr);
        mod->b_kill = 1;
        StepGame();
        StepGame();
    }

    static constexpr const char* kEnd = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n";
    platform::TestClock clock;
    platform::ScopedClock use_clock{&clock};
    CThingList things;
    ScopedValue<CThingList*> use_things{g_app.p_thing_list, &things};
    CInput input;
    ScopedValue<CInput*> use_input{g_app.p_input, &input};
    platform::TestInputSource* keyboard = nullptr;
    ScopedValue<int32_t> keep_banner{g_game_info.i_banner, -1};
    ScopedValue<int32_t> keep_start{g_game_info.i_start_item, -1};
};

// A key a mod binds is the mod's: it runs once a press while the mod runs, each time the mod is
// started again, and not at all once it has ended. (The bindings of each start were kept: on
// the second start a press ran the script twice, so a toggle did nothing.)
TEST_F(ModSessionTest, AKeyAModBindsRunsOnceAPressEachTimeTheModRuns) {
    dir.Write("mod/keys/script/init.c",
              Utf16File(std::string(kEnd) +
                        "void Main()\n{\nBindKeyToScript(\"f9\", \"mod\\\\keys\\\\script\\\\f9.c\", 0);\nWait(100000);\n}\n"));
    dir.Write("mod/keys/script/f9.c", Utf16File("void Main()\n{\nLogMsg(\"f9 ran\");\n}\n"));
    MakeBanner();
    MakeStartItem();
    StepGame();
    ASSERT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 1);
    for (int start = 1; start <= 3; ++start) {
        Call("ModRun").Int(0, 1).Run();
        StepGame();
        EXPECT_EQ(PressF9(), 1) << start;
        EXPECT_EQ(PressF9(), 1) << start;
        EndMod();
        EXPECT_EQ(PressF9(), 0) << start;
        EXPECT_EQ(input.BindingOwner(), 0) << start;
    }
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
}

// Whatever a mod kills, the start menu comes back when the mod ends: the game's own things are
// made again (the start script runs afresh), and one line names what the menu needs that the
// mod removed. A mod that removed none of it is told nothing.
TEST_F(ModSessionTest, WhateverAModKillsTheStartMenuComesBack) {
    const struct {
        bool start, banner, camera;
        const char* line;  // "" for none
    } cases[] = {
        {false, false, false, ""},
        {true, false, false, "The mod has ended having killed what the start menu needs: the start script (made again)."},
        {true, true, true,
         "The mod has ended having killed what the start menu needs: the banner and the start script (made again); "
         "the camera, which no script can make again (the start menu comes back without it)."},
    };
    for (const auto& c : cases) {
        auto* camera = new CCamera;
        things.AddThing(camera);
        ScopedValue<CCamera*> use_camera(g_app.p_camera, camera);
        const int32_t banner = MakeBanner();
        const int32_t start = MakeStartItem();
        StepGame();
        // The mod kills what it was given and then itself, in one step.
        std::string kills;
        for (const auto& [kill, id] : {std::pair{c.start, start}, {c.banner, banner}, {c.camera, camera->i_id}})
            if (kill) kills += "EntKill(" + std::to_string(id) + ");\n";
        dir.Write("mod/a/script/init.c", Utf16File(std::string(kEnd) + "void Main()\n{\n" + kills + "EntKill(i_my_id);\n}\n"));
        ASSERT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 1);
        log.errors.clear();
        log.messages.clear();
        Call("ModRun").Int(0, 1).Run();
        StepGame();
        StepGame();
        ASSERT_EQ(things.FindByName("ModStart"), nullptr);
        EXPECT_FALSE(g_game_info.mod_session.Running());
        if (*c.line) {
            EXPECT_EQ(log.errors, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(log.errors.empty()) << log.errors[0];
        }
        EXPECT_EQ(g_game_info.i_start_item != start, c.start) << c.line;
        EXPECT_EQ(g_game_info.i_banner != banner, c.banner) << c.line;
        ASSERT_NE(things.FindById(g_game_info.i_start_item), nullptr) << c.line;
        ASSERT_NE(things.FindById(g_game_info.i_banner), nullptr) << c.line;
        StepGame();
        EXPECT_EQ(log.HasMessage("the start menu"), c.start) << c.line;  // the start script's Main ran again
        // The start script's key, bound again by the script made again, runs once a press.
        EXPECT_EQ(Press(63, "f5 ran"), 1) << c.line;
        while (CThing* thing = things.GetNext()) thing->b_kill = 1;
        things.ThinkAll();
        input.RemoveBindingsOf(0);
    }
}

// A mod directory named by its maker's system (UTF-8) lists in the game's narrow text and is
// read back under its own name; a description that is a FIFO does not hold the game up.
TEST_F(MowFunctionsTest, ModNamesComeFromTheSystemsNamesAndOnlyFromFiles) {
    dir.Write("mod/gr\xC3\xA4s/mod_info.txt", "mod_name|Gr\xE4ser\r\n");
    std::filesystem::create_directories(dir.File("mod/pipe"));
    ASSERT_EQ(mkfifo(dir.File("mod/pipe/mod_info.txt").c_str(), 0600), 0);
    EXPECT_EQ(Call("GetModCount").Run().pv.var_return.GetInt(), 2);
    std::string first, second;
    EXPECT_TRUE(ReturnsWithoutAWriter(dir.File("mod/pipe/mod_info.txt"), [&] {
        first = NarrowParm(Call("GetModName").Int(0, 1).Run().pv.var_return);
        second = NarrowParm(Call("GetModName").Int(0, 2).Run().pv.var_return);
    }));
    EXPECT_EQ(first, "Gr\xE4ser");
    EXPECT_EQ(second, "(no mod_name in mod_info.txt?)");
    EXPECT_TRUE(log.HasError("Error loading mod info for dir pipe."));
}

TEST_F(MowFunctionsTest, SaveNamesReachTheDiskAsUtf8) {
    Run("SaveGame(\"Umlaut\", \"s\u00e4v\u00e9.dat\");\nglobal string g_st_desc = \"\";\n"
        "g_st_desc = GetSaveDescription(\"s\u00e4v\u00e9.dat\");\n");
    EXPECT_TRUE(std::filesystem::exists(dir.File("s\xC3\xA4v\xC3\xA9.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("s\xE4v\xE9.dat")));
    EXPECT_EQ(GlobalText("G_ST_DESC"), "Umlaut");
}

TEST_F(MowFunctionsTest, MakersPageWritesTheInternetShortcut) {
    // PELLOVAR_NO_BROWSER keeps the page from opening; the shortcut is written all the same.
    std::remove(InternetShortcutPath().c_str());
    Call("LaunchKestruneSite").Run();
    const std::string text = [] {
        FILE* f = std::fopen(InternetShortcutPath().c_str(), "rb");
        std::string s;
        if (!f) return s;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
        std::fclose(f);
        return s;
    }();
    std::remove(InternetShortcutPath().c_str());
    EXPECT_EQ(text.rfind("[InternetShortcut]\nURL=http://", 0), 0u);
}

}  // namespace
