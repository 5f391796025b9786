// A script that never waits, in the real game: it is stopped at every step and says so once,
// while the game goes on stepping its other scripts and drawing, and the game still ends at once
// on SIGTERM and when its window is closed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/game_copy.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"
#include "support/xwd_image.h"

namespace {

// The start script: starts the runaway beside it, then shows and logs a count once a second.
constexpr const char* kTicker =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n"
    "void Main()\n{\nint i_spin = CreateEntScript(\"Spinner\", \"script\\\\spin.c\");\n"
    "int i_pic = CreateEntPic(\"Ticks\");\nEntSetXY(i_pic, 100.0, 100.0);\nint n = 0;\n"
    "tick:\nWait(1000);\nn += 1;\nEntSetFastText(i_pic, 0, \"tick $n$\");\nLogMsg(\"tick $n$\");\ngoto tick;\n}\n";
constexpr const char* kSpinner = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\ntop:\ngoto top;\n}\n";
constexpr const char* kOutOfOps = "Script script\\spin.c ran ";

TEST(RunawayScript, TheGameGoesOnAndEndsOnSigtermAndOnWindowClose) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    for (const bool by_signal : {true, false}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "window close");
        GameCopy game;
        ASSERT_TRUE(game.Ready()) << game.Error();
        game.WriteScript("script/init.c", kTicker);
        game.WriteScript("script/spin.c", kSpinner);
        ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));

        ASSERT_TRUE(game.WaitFor("debug.txt", "tick 2\r\n", kHeavyStepsSeconds)) << game.Read("debug.txt");
        const unsigned long window = FindXWindow("Pellovar", true);
        ASSERT_NE(window, 0ul);
        TempDir scratch;
        XwdImage before, after;
        EXPECT_TRUE(ShootWindow(window, scratch.File("before.xwd"), &before));
        ASSERT_TRUE(game.WaitFor("debug.txt", "tick 4\r\n", kEndAfterHeavyStepsSeconds)) << game.Read("debug.txt");
        EXPECT_TRUE(ShootWindow(window, scratch.File("after.xwd"), &after));
        EXPECT_NE(before.pixels, after.pixels) << "the picture did not change with the count";
        EXPECT_EQ(game.Count("errors.txt", kOutOfOps), 1u) << game.Read("errors.txt");

        if (by_signal)
            ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
        else
            ASSERT_TRUE(SendWmClose(window));
        int status = 0;
        ASSERT_TRUE(game.WaitForExit(kEndAfterHeavyStepsSeconds, &status)) << "the game did not end";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(game.Count("errors.txt", kOutOfOps), 1u) << game.Read("errors.txt");
    }
}

}  // namespace
