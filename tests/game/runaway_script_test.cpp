// A script that never waits, in the real game: it is stopped at every step and says so once,
// while the game goes on stepping its other scripts and drawing, and the game still ends at once
// on SIGTERM and when its window is closed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/game_copy.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"
#include "support/xwd_image.h"

namespace {

using Clock = std::chrono::steady_clock;

// The start script: starts the runaway beside it, then shows and logs a count once a second.
constexpr const char* kTicker =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n"
    "void Main()\n{\nint i_spin = CreateEntScript(\"Spinner\", \"script\\\\spin.c\");\n"
    "int i_pic = CreateEntPic(\"Ticks\");\nEntSetXY(i_pic, 100.0, 100.0);\nint n = 0;\n"
    "tick:\nWait(1000);\nn += 1;\nEntSetFastText(i_pic, 0, \"tick $n$\");\nLogMsg(\"tick $n$\");\ngoto tick;\n}\n";
constexpr const char* kSpinner = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\ntop:\ngoto top;\n}\n";
constexpr const char* kOutOfOps = "Script script\\spin.c ran ";

size_t Count(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

bool WaitForText(const GameCopy& game, const std::string& file, const std::string& needle, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (game.Read(file).find(needle) == std::string::npos) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

TEST(RunawayScript, TheGameGoesOnAndEndsOnSigtermAndOnWindowClose) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    for (const bool by_signal : {true, false}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "window close");
        GameCopy game;
        ASSERT_TRUE(game.Ready()) << game.Error();
        game.WriteScript("script/init.c", kTicker);
        game.WriteScript("script/spin.c", kSpinner);
        TempDir scratch;
        const pid_t pid = StartGameProcessFrom(game.Exe(), {"-WINDOWED", "-DEBUG"}, scratch.File("audio.raw"));
        ASSERT_GE(pid, 0);
        struct Reaper {
            pid_t pid;
            bool done = false;
            ~Reaper() {
                if (!done) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
            }
        } reaper{pid};

        ASSERT_TRUE(WaitForText(game, "debug.txt", "tick 2\r\n", 120)) << game.Read("debug.txt");
        const unsigned long window = FindXWindow("Pellovar", true);
        ASSERT_NE(window, 0ul);
        XwdImage before, after;
        EXPECT_TRUE(ShootWindow(window, scratch.File("before.xwd"), &before));
        ASSERT_TRUE(WaitForText(game, "debug.txt", "tick 4\r\n", 30)) << game.Read("debug.txt");
        EXPECT_TRUE(ShootWindow(window, scratch.File("after.xwd"), &after));
        EXPECT_NE(before.pixels, after.pixels) << "the picture did not change with the count";
        EXPECT_EQ(Count(game.Read("errors.txt"), kOutOfOps), 1u) << game.Read("errors.txt");

        if (by_signal)
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        else
            ASSERT_TRUE(SendWmClose(window));
        int status = 0;
        ASSERT_TRUE(WaitForExit(pid, 15, &status)) << "the game did not end";
        reaper.done = true;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Count(game.Read("errors.txt"), kOutOfOps), 1u) << game.Read("errors.txt");
    }
}

}  // namespace
