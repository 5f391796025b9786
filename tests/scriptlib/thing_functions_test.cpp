// Finding, naming, pausing, linking and killing things through scripts on the running engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_ent_world.h"
#include "platform/random.h"
#include "scriptlib/thing_functions.h"
#include "shell/helpers.h"

using Lines = std::vector<std::string>;

TEST(ThingFunctions, ByNameFindsTheNewestLiveMatch) {
    LibraryEntWorld w;
    CEntItem* oldest = w.AddPlainItem("Rock");
    CEntItem* middle = w.AddPlainItem("rock");
    CEntItem* newest = w.AddPlainItem("ROCK");
    // A thing marked killed is still in the list, but name searches skip it.
    newest->b_kill = 1;  // killed this step: still listed, never found by name
    // Names match regardless of case, and the list runs newest first. The newest "ROCK" is skipped
    // as killed, so both "Rock" and "rOCK" give middle. "Pebble" matches nothing and gives -1 with
    // no error.
    w.Run("int a = EntGetByName(\"Rock\");\nint b = EntGetByName(\"Pebble\");\nint c = EntGetByName(\"rOCK\");\n"
          "LogMsg(\"$a$ $b$ $c$\");\n");
    EXPECT_EQ(w.log.messages, Lines{Id(middle) + " -1 " + Id(middle)});
    EXPECT_TRUE(w.log.errors.empty());

    // Kills by name take the first live match each time, whatever its pause level.
    middle->i_pause_level = 900;
    // "ROCK" kills middle, the first live match, despite its pause level of 900. With middle now
    // killed, "Rock" kills oldest. "Pebble" kills nothing and logs no error.
    w.Run("EntKillByName(\"ROCK\");\nEntKillByName(\"Rock\");\nEntKillByName(\"Pebble\");\n");
    EXPECT_TRUE(middle->b_kill);
    EXPECT_TRUE(oldest->b_kill);
    EXPECT_TRUE(w.log.errors.empty());
}

TEST(ThingFunctions, SearchNamesTooLongForAnyThingMatchNothing) {
    LibraryEntWorld w;
    const std::string name31(31, 'r');
    CEntItem* rock = w.AddPlainItem(name31.c_str());
    // A 31-character name fits a thing, so the first search finds rock. The 32-character searches
    // can match no thing, so they give -1 and kill nothing.
    w.Run("int a = EntGetByName(\"" + name31 + "\");\nint b = EntGetByName(\"" + name31 + "x\");\n"
          "int c = EntGetRandomByName(\"" + name31 + "x\");\nEntKillByName(\"" + name31 + "x\");\n"
          "LogMsg(\"$a$ $b$ $c$\");\n");
    EXPECT_EQ(w.log.messages, Lines{Id(rock) + " -1 -1"});
    EXPECT_FALSE(rock->b_kill);
}

TEST(ThingFunctions, RandomByNamePicksWhatTheSharedDrawOfOneToNGives) {
    LibraryEntWorld w;
    CEntItem* first = w.AddPlainItem("Rock");
    // The killed match is skipped, so three "Rock" things remain to pick from.
    w.AddPlainItem("rock")->b_kill = 1;
    CEntItem* second = w.AddPlainItem("Rock");
    CEntItem* third = w.AddPlainItem("ROCK");
    CEntItem* pebble = w.AddPlainItem("Pebble");
    // List order is newest first: third, second, (killed), first.
    const CEntItem* by_position[] = {third, second, first};
    constexpr uint32_t kSeed = 20261217;
    constexpr int kCalls = 24;

    // What the stream's draws of 1..3 give; a single match draws nothing (RandomInt(1, 1) is 1).
    Lines expected;
    // A twin seeded the same way works out the expected picks without touching the stream the
    // script will use.
    int32_t next_draw = 0;
    {
        platform::LcgRandom twin;
        twin.Seed(kSeed);
        platform::ScopedRandom use_twin(&twin);
        for (int k = 0; k < kCalls; ++k)
            expected.push_back(Id(by_position[RandomInt(1, 3) - 1]) + " " + Id(pebble) + " -1");
        // The twin's next draw is where the script's stream must stand after its 24 calls.
        next_draw = twin.Next15();
    }
    platform::LcgRandom stream;
    stream.Seed(kSeed);
    platform::ScopedRandom use_stream(&stream);
    // The goto loop repeats the three searches 24 times within one run.
    w.Run("int k = 0;\nnext:\nint r = EntGetRandomByName(\"rock\");\nint p = EntGetRandomByName(\"Pebble\");\n"
          "int n = EntGetRandomByName(\"Gravel\");\nLogMsg(\"$r$ $p$ $n$\");\nk += 1;\nif (k < " +
          std::to_string(kCalls) + ")\n{\ngoto next;\n}\n");
    EXPECT_EQ(w.log.messages, expected);
    // The stream has moved by one draw a pick of three, as the rest of the game expects.
    EXPECT_EQ(stream.Next15(), next_draw);
    EXPECT_TRUE(w.log.errors.empty());
}

TEST(ThingFunctions, KillsHonourPauseLevelsAndTheStep) {
    LibraryEntWorld w;
    g_app.i_pause_level = 500;
    CEntItem* paused = w.AddPlainItem("Paused");
    g_app.i_pause_level = 0;
    CEntItem* item = w.AddPlainItem("Item");
    const std::string id = Id(item);
    // EntKillAllItems marks only the item made at level 0. The paused item stays.
    w.Run("EntKillAllItems();\nint e = EntGetExist(" + id + ");\nLogMsg(\"$e$\");\n");
    EXPECT_TRUE(item->b_kill);
    EXPECT_FALSE(paused->b_kill);
    // A thing killed in this step still exists, so EntGetExist gives 1.
    EXPECT_EQ(w.log.messages, Lines{"1"});  // killed this step, still there
    // By the next run the item has been deleted. EntGetExist gives 0 and logs its id as invalid.
    // EntKillAll at level 0 again passes over the paused item.
    w.Run("int e = EntGetExist(" + id + ");\nLogMsg(\"$e$\");\nEntKillAll();\n");  // the item is gone now
    EXPECT_EQ(w.log.messages, Lines{"0"});
    EXPECT_EQ(w.log.errors, Lines{"EntGetExist> Int " + id + " is invalid."});
    EXPECT_FALSE(paused->b_kill);

    // With the global level raised to 500, EntKillAll takes the paused item. GetPauseLevel reads
    // back 500.
    w.Run("SetPauseLevel(500);\nEntKillAll();\nint l = GetPauseLevel();\nLogMsg(\"$l$\");\nSetPauseLevel(0);\n");
    EXPECT_TRUE(paused->b_kill);
    EXPECT_EQ(w.log.messages, Lines{"500"});
}

TEST(ThingFunctions, EntKillKillsAtAnyLevelAndNamesItsScript) {
    LibraryEntWorld w;
    g_app.i_pause_level = 500;
    CEntItem* paused = w.AddPlainItem("Paused");
    g_app.i_pause_level = 0;
    const std::string id = Id(paused);
    // EntKill ignores pause levels. The second call within the same step still finds the killed
    // thing.
    w.Run("EntKill(" + id + ");\nEntKill(" + id + ");\n");
    EXPECT_TRUE(paused->b_kill);
    EXPECT_TRUE(w.log.errors.empty());  // both calls found it in the same step
    // As a statement, the failed call names the running script's path. In an assignment there is
    // no calling script, and the empty result makes the SET fail as well.
    CEntItem* runner = w.Run("EntKill(" + id + ");\nint x = 3;\nx = EntKill(" + id + ");\n");  // it is gone now
    const std::string path = w.engine.GetScript(runner->i_script)->st_path;
    EXPECT_EQ(w.log.errors, (Lines{"EntKill> Int " + id + " is invalid in script " + path + ".",
                                   "EntKill> Int " + id + " is invalid in script (no script).",
                                   "Don't know how to SET int to a none."}));
}

TEST(ThingFunctions, NamesPauseLevelsAndFollowing) {
    LibraryEntWorld w;
    CEntItem* a = w.AddPlainItem("A");
    CEntItem* b = w.AddPlainItem("B");
    b->v_pos = Vector3(7, 1, 2);
    const std::string id = Id(a);
    const std::string name31(31, 'n');
    // The 31-character name is set. The 32-character one is refused and b keeps "B". A follow to a
    // missing thing logs a bad second parm, and a follow to b sets a's parent.
    w.Run("EntSetName(" + id + ", \"" + name31 + "\");\nEntSetName(" + Id(b) + ", \"" + name31 + "x\");\n"
          "string s = EntGetName(" + id + ");\nLogMsg(s);\nEntSetPauseLevel(" + id + ", 42);\n"
          "int p = EntGetPauseLevel(" + id + ");\nLogMsg(\"$p$\");\nEntSetFollow(" + id + ", 99999);\n"
          "EntSetFollow(" + id + ", " + Id(b) + ");\nEntSetIgnoreKill(" + id + ", 7);\n");
    EXPECT_EQ(w.log.messages, (Lines{name31, "42"}));
    EXPECT_EQ(w.log.errors, (Lines{name31 + "x is too long a thing name. 32 is the max.",
                                   "EntSetFollow> second parm 99999 is invalid."}));
    EXPECT_STREQ(b->st_name, "B");
    EXPECT_EQ(a->i_pause_level, 42);
    EXPECT_EQ(a->p_parent, b);
    // Any nonzero value passed to EntSetIgnoreKill is stored as 1.
    EXPECT_EQ(a->b_ignore_kill, 1);
}

TEST(ThingFunctions, KillsDoNothingWhileTheListEmptiesItself) {
    LibraryEntWorld w;
    CEntItem* a = w.AddPlainItem("A");
    const std::string path = w.Script("last.c", "void OnCreate()\n{\n}\nvoid Main()\n{\n}\nvoid Last()\n{\nEntKill(" +
                                                    Id(a) + ");\nEntKillByName(\"A\");\nEntSetPauseLevel(" + Id(a) +
                                                    ", 9);\nEntKill(99999);\n}\n");
    CEntItem* runner = w.AddPlainItem("Runner");
    ASSERT_NE(runner->LoadScript(path.c_str()), -1);
    w.ClearLog();
    // While the list is deleting, every call in Last does nothing and logs nothing, even the kill
    // of a missing id that would otherwise log an error.
    w.list.b_deleting = 1;
    runner->RunFunction("Last");
    w.list.b_deleting = 0;
    EXPECT_FALSE(a->b_kill);
    EXPECT_EQ(a->i_pause_level, 0);
    EXPECT_TRUE(w.log.errors.empty());
}
