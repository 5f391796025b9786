// The budget of scripts' work in the real game: a key's script that runs past its step's share
// goes on at the next step and reaches its end; thousands of scripts looping without a wait
// leave the start script its pace; a start script building its world in one go is not stopped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game_window_fixture.h"
#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/x11_window.h"
#include "support/x_server.h"

namespace {

constexpr const char* kNoHooks = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n";
constexpr const char* kBudgetLine = " ops without waiting";

// F5 runs a script that makes 1,200 pictures and then counts far past what one step lets a
// script do.
constexpr const char* kBindF5 =
    "void Main()\n{\nBindKeyToScript(\"f5\", \"script\\\\make.c\", 0);\nLogMsg(\"ready\");\nidle:\nWait(1000);\n"
    "goto idle;\n}\n";
constexpr const char* kMakePictures =
    "void Main()\n{\nint n = 0;\npic:\nint i_pic = CreateEntPic(\"Made\");\nEntSetXY(i_pic, 10.0, 10.0);\n"
    "n += 1;\nif (n < 1200)\n{\ngoto pic;\n}\nLogMsg(\"made $n$ pictures\");\nn = 0;\ncount:\nn += 1;\n"
    "if (n < 40000000)\n{\ngoto count;\n}\nLogMsg(\"counted to $n$\");\n}\n";

TEST(ScriptBudgetInTheGame, AKeysScriptStoppedByTheBudgetGoesOnToItsLastLine) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    game.WriteScript("script/init.c", std::string(kNoHooks) + kBindF5);
    game.WriteScript("script/make.c", std::string(kNoHooks) + kMakePictures);
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(StartInFocusedWindow(game, ":ready\r\n", &window));
    RunCommand("xdotool keydown F5 sleep 0.1 keyup F5");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":made 1200 pictures\r\n", 120)) << game.Read("errors.txt");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":counted to 40000000\r\n", 240)) << game.Read("errors.txt");
    // The count ran past one step's share, and says so once, with the place it was stopped at:
    // the goto back of the count.
    EXPECT_EQ(game.Count("errors.txt", "Script script\\make.c ran "), 1u) << game.Read("errors.txt");
    EXPECT_EQ(game.Count("errors.txt", "(in MAIN, stopped at File: script\\make.c - Line 24)"), 1u)
        << game.Read("errors.txt");
    EXPECT_EQ(game.Count("debug.txt", ":made 1200 pictures\r\n"), 1u);
}

// 2,000 items whose scripts never wait; the start script meanwhile counts 300 of its own steps
// (a wait of 0 a step, as a panel's timer takes its ticks).
constexpr const char* kLooper = "void Main()\n{\ntop:\ngoto top;\n}\n";
constexpr const char* kLoopersAndTicker =
    "void Main()\n{\nint n = 0;\nmore:\nCreateEntScript(\"Looper\", \"script\\\\loop.c\");\nn += 1;\n"
    "if (n < 2000)\n{\ngoto more;\n}\nLogMsg(\"loopers made\");\nn = 0;\ntick:\nWait(0);\nn += 1;\n"
    "if (n < 300)\n{\ngoto tick;\n}\nLogMsg(\"ticked $n$\");\nidle:\nWait(1000);\ngoto idle;\n}\n";

TEST(ScriptBudgetInTheGame, ThousandsOfLoopersLeaveTheStartScriptItsSteps) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    game.WriteScript("script/init.c", std::string(kNoHooks) + kLoopersAndTicker);
    game.WriteScript("script/loop.c", std::string(kNoHooks) + kLooper);
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));
    ASSERT_TRUE(game.WaitFor("debug.txt", ":loopers made\r\n", 120)) << game.Read("errors.txt");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":ticked 300\r\n", kHeavyStepsSeconds)) << game.Read("errors.txt");
    EXPECT_EQ(game.Count("errors.txt", "Script script\\init.c ran "), 0u) << game.Read("errors.txt");
}

// A start script that makes 2,000 scripted items in one go, as a mod building its world does.
constexpr const char* kItem = "void Main()\n{\nint n = 1;\n}\n";
constexpr const char* kWorldBuilder =
    "void Main()\n{\nint n = 0;\nmore:\nint i_item = CreateEntScript(\"Item\", \"script\\\\item.c\");\n"
    "EntSetXY(i_item, 10.0, 10.0);\nn += 1;\nif (n < 2000)\n{\ngoto more;\n}\nLogMsg(\"made $n$ items\");\n"
    "idle:\nWait(1000);\ngoto idle;\n}\n";

TEST(ScriptBudgetInTheGame, AStartScriptMakingTwoThousandItemsIsNotStopped) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    game.WriteScript("script/init.c", std::string(kNoHooks) + kWorldBuilder);
    game.WriteScript("script/item.c", std::string(kNoHooks) + kItem);
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));
    ASSERT_TRUE(game.WaitFor("debug.txt", ":made 2000 items\r\n", 120)) << game.Read("errors.txt");
    EXPECT_EQ(game.Count("errors.txt", kBudgetLine), 0u) << game.Read("errors.txt");
}

}  // namespace
