// The scripts' account in the real game: what a hostile start script makes or writes in a loop
// that never waits meets its row's bound with one line, the game going on; an ONKILL the budget
// stops finishes; a start script making thousands of loopers reaches the line after its loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/game_copy.h"

namespace {

constexpr const char* kNoHooks = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n";

// A game whose start script is `main` (the body of its Main), with the other scripts given.
class AccountGame {
public:
    bool Start(const std::string& main, const std::vector<std::pair<std::string, std::string>>& scripts = {}) {
        if (!game.Ready()) return false;
        game.WriteScript("script/init.c", std::string(kNoHooks) + "void Main()\n{\n" + main + "}\n");
        for (const auto& [path, text] : scripts) game.WriteScript(path, text);
        return game.Start({"-WINDOWED", "-DEBUG"});
    }
    GameCopy game;
};

#define START_OR_SKIP(g, ...)                                                                         \
    do {                                                                                              \
        const char* display_ = std::getenv("DISPLAY");                                                \
        if (!display_ || !*display_) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)"; \
        ASSERT_TRUE((g).Start(__VA_ARGS__)) << (g).game.Error();                                      \
    } while (0)

}  // namespace

// A failing call in a loop writes its error ten times with its place, and one line counts the
// rest, instead of a line for every call: errors.txt stays small and the wait after the loop
// comes.
TEST(ScriptAccountInTheGame, AFailingCallInALoopWritesItsErrorABoundedNumberOfTimes) {
    AccountGame g;
    START_OR_SKIP(g, "int n = 0;\ntop:\nEntSetXY(-5, 1.0, 1.0);\nn += 1;\nif (n < 50000)\n{\ngoto top;\n}\n"
                     "LogMsg(\"looped\");\nWait(100);\nLogMsg(\"waited\");\n");
    ASSERT_TRUE(g.game.WaitFor("debug.txt", ":waited\r\n", kHeavyStepsSeconds)) << g.game.Read("errors.txt");
    const size_t written = g.game.Count("errors.txt", ":EntSetXY> first parm -5 is invalid.\r\n");
    const size_t counted = g.game.Count("errors.txt", " more times in one step; those lines were not written.\r\n");
    // Ten a step, over the few steps the loop takes, each step's rest counted in one line.
    EXPECT_GE(counted, 1u);
    EXPECT_GE(written, 10u);
    EXPECT_LE(written, 10 * counted + 10);
    EXPECT_LT(g.game.Read("errors.txt").size(), 64u * 1024u);
}

// 200 items kill themselves in one step, each ONKILL some 1.2 M ops long, more than a step
// holds: every one of them finishes, and nothing is said.
TEST(ScriptAccountInTheGame, LongOnKillsOfItemsKilledTogetherAllFinish) {
    AccountGame g;
    const std::string dying =
        "void OnCreate()\n{\n}\nvoid OnKill()\n{\nint k = 0;\nspin:\nk += 1;\nif (k < 400000)\n{\ngoto spin;\n}\n"
        "LogMsg(\"counted\");\n}\nvoid Main()\n{\nEntKill(i_my_id);\n}\n";
    START_OR_SKIP(g,
                  "int n = 0;\nmore:\nCreateEntScript(\"Dying\", \"script\\\\dying.c\");\nn += 1;\nif (n < 200)\n{\n"
                  "goto more;\n}\nLogMsg(\"made\");\nidle:\nWait(1000);\ngoto idle;\n",
                  {{"script/dying.c", dying}});
    ASSERT_TRUE(g.game.WaitFor("debug.txt", ":counted\r\n", kHeavyStepsSeconds, 200)) << g.game.Read("errors.txt");
    EXPECT_EQ(g.game.Read("errors.txt"), "");
}

// A start script making 8,000 items whose scripts never wait pays for what they do while it
// goes on: it reaches the line after its loop, and then its timer ticks.
TEST(ScriptAccountInTheGame, AStartScriptMakingEightThousandLoopersReachesTheLineAfterItsLoop) {
    AccountGame g;
    START_OR_SKIP(g,
                  "int n = 0;\nmore:\nCreateEntScript(\"Looper\", \"script\\\\loop.c\");\nn += 1;\nif (n < 8000)\n{\n"
                  "goto more;\n}\nLogMsg(\"made $n$\");\nn = 0;\ntick:\nWait(0);\nn += 1;\nif (n < 100)\n{\ngoto tick;\n}\n"
                  "LogMsg(\"ticked\");\nidle:\nWait(1000);\ngoto idle;\n",
                  {{"script/loop.c", std::string(kNoHooks) + "void Main()\n{\ntop:\ngoto top;\n}\n"}});
    ASSERT_TRUE(g.game.WaitFor("debug.txt", ":made 8000\r\n", kHeavyStepsSeconds)) << g.game.Read("errors.txt");
    ASSERT_TRUE(g.game.WaitFor("debug.txt", ":ticked\r\n", kHeavyStepsSeconds)) << g.game.Read("errors.txt");
}

// Items made in a loop from one script of 150,000 variables: the variables of all scripts
// meet their bound, which says so once; the items past it have no script, and the game goes on.
TEST(ScriptAccountInTheGame, ItemsMadeFromAScriptOfManyVariablesMeetTheVariablesBound) {
    AccountGame g;
    std::string vars = std::string(kNoHooks) + "void Main()\n{\n}\nvoid Declare()\n{\n";
    for (int k = 0; k < 150000; ++k) {
        std::string name;
        for (int n = k; name.empty() || n > 0; n /= 26) name += char('a' + n % 26);
        vars += "int v" + name + ";\n";
    }
    vars += "}\n";
    START_OR_SKIP(g,
                  "int n = 0;\nmore:\nCreateEntScript(\"Many\", \"script\\\\vars.c\");\nn += 1;\nif (n < 15)\n{\n"
                  "goto more;\n}\nLogMsg(\"made\");\n",
                  {{"script/vars.c", vars}});
    ASSERT_TRUE(g.game.WaitFor("debug.txt", ":made\r\n", kHeavyStepsSeconds)) << g.game.Read("errors.txt");
    EXPECT_EQ(g.game.Count("errors.txt", ":The game holds 2000000 script variables, the most it may; new script "
                                         "variables are refused until some are gone.\r\n"),
              1u)
        << g.game.Read("errors.txt");
}

// One key bound to a script in a loop: the key holds 16 bindings, and one line says so.
TEST(ScriptAccountInTheGame, AKeyBoundToScriptsInALoopHoldsSixteen) {
    AccountGame g;
    START_OR_SKIP(g,
                  "int n = 0;\nmore:\nBindKeyToScript(\"f9\", \"script\\\\key.c\", 0);\nn += 1;\nif (n < 5000)\n{\n"
                  "goto more;\n}\nLogMsg(\"bound\");\n",
                  {{"script/key.c", std::string(kNoHooks) + "void Main()\n{\n}\n"}});
    ASSERT_TRUE(g.game.WaitFor("debug.txt", ":bound\r\n", kHeavyStepsSeconds)) << g.game.Read("errors.txt");
    EXPECT_EQ(g.game.Count("errors.txt", "Key f9 holds 16 key bindings to scripts, the most a key may hold; more are "
                                         "refused.\r\n"),
              1u)
        << g.game.Read("errors.txt");
}
