// LaunchKestruneSite in the real game, with a stand-in browser (a window of its own, opened by
// an xdg-open of the test's): the game holds still while the browser has the focus and goes on
// when its window has the focus again; with the browser turned off it does not stop at all.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"
#include "support/x_server.h"

namespace {

// Counts once a second, and asks for the maker's page after the second count.
constexpr const char* kTicker =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n"
    "void Main()\n{\nint n = 0;\ntick:\nWait(1000);\nn += 1;\nLogMsg(\"tick $n$\");\n"
    "if (n == 2)\n{\nLaunchKestruneSite();\nLogMsg(\"page asked for\");\n}\ngoto tick;\n}\n";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

size_t Ticks(const GameCopy& game) { return game.Count("debug.txt", ":tick "); }

class MakersPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
        ASSERT_TRUE(game.Ready()) << game.Error();
        game.WriteScript("script/init.c", kTicker);
        // The stand-in browser: a window of its own, whose process id it leaves for the test.
        bin.Write("xdg-open", "#!/bin/sh\necho \"$1\" > " + bin.File("asked") + "\nxlogo &\necho $! > " +
                                  bin.File("browser.pid") + "\n");
        ASSERT_EQ(chmod(bin.File("xdg-open").c_str(), 0755), 0);
    }
    void TearDown() override {
        const std::string browser = bin.Read("browser.pid");
        if (!browser.empty()) kill(pid_t(std::atoi(browser.c_str())), SIGTERM);
    }
    // The stand-in before the system's xdg-open.
    std::string Path() const { return "PATH=" + bin.path() + ":" + std::getenv("PATH"); }
    void End() {
        ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(game.WaitForExit(30, &status)) << "the game did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    PrivateXServer server;
    ScopedEnv display{"DISPLAY", server.Display().c_str()};
    GameCopy game;
    TempDir bin;
};

TEST_F(MakersPageTest, TheGameHoldsStillWhileTheBrowserHasTheFocus) {
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {"PELLOVAR_NO_BROWSER", Path()}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "page asked for", 120)) << game.Read("debug.txt");
    unsigned long browser = 0;
    for (int i = 0; i < 100 && !browser; ++i, Sleep(100)) browser = FindXWindow("xlogo", true);
    ASSERT_NE(browser, 0ul) << "the stand-in browser did not open";
    EXPECT_NE(bin.Read("asked").find("http://"), std::string::npos);
    const unsigned long window = FindXWindow("Pellovar", true);
    ASSERT_NE(window, 0ul);

    // No window manager moves the focus here: the test does, as the player would.
    RunCommand("xdotool windowfocus " + std::to_string(browser));
    const size_t paused_at = Ticks(game);
    Sleep(3000);
    EXPECT_EQ(Ticks(game), paused_at) << game.Read("debug.txt");
    RunCommand("xdotool windowfocus " + std::to_string(window));
    EXPECT_TRUE(game.WaitFor("debug.txt", ":tick ", 10, paused_at + 2)) << game.Read("debug.txt");
    End();
}

TEST_F(MakersPageTest, WithTheBrowserTurnedOffTheGameGoesOn) {
    // The game's environment keeps PELLOVAR_NO_BROWSER=1.
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {Path()}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "page asked for", 120)) << game.Read("debug.txt");
    const size_t asked_at = Ticks(game);
    EXPECT_TRUE(game.WaitFor("debug.txt", ":tick ", 10, asked_at + 2)) << game.Read("debug.txt");
    EXPECT_EQ(bin.Read("asked"), "");
    End();
}

}  // namespace
