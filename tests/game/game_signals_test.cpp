// The real game and what its surroundings do to it: its output piped into a program that stops
// reading, the terminal it was started from hanging up, the X server going away. Each ends the
// game (or not) with its settings saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/game_copy.h"
#include "support/x_server.h"

namespace {

// Logs a tick ten times a second.
constexpr const char* kTicker =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n"
    "void Main()\n{\nint n = 0;\ntick:\nWait(100);\nn += 1;\nLogMsg(\"tick $n$\");\ngoto tick;\n}\n";

class GameSignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
        ASSERT_TRUE(game.Ready()) << game.Error();
        game.WriteScript("script/init.c", kTicker);
    }
    bool SettingsSaved() const { return std::filesystem::exists(game.Dir() + "defaults.dat"); }
    // The status the game ended with, once it has; fails the test when it does not end.
    int WaitForEnd() {
        int status = 0;
        EXPECT_TRUE(game.WaitForExit(60, &status)) << "the game did not end";
        return status;
    }
    static std::string Ended(int status) {
        if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
        return "?";
    }

    GameCopy game;
};

// As `pellovar -DEBUG | head -2`: the reader takes two lines and goes; the game goes on.
TEST_F(GameSignalsTest, OutputIntoAPipeNobodyReadsAnyMoreIsNoReasonToEnd) {
    // Close-on-exec: the game gets the writing end only, so the pipe breaks when the reader goes.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const bool started = game.Start({"-WINDOWED", "-DEBUG"}, {}, fds[1]);
    close(fds[1]);
    ASSERT_TRUE(started);
    int lines = 0;
    char c = 0;
    while (lines < 2 && read(fds[0], &c, 1) == 1)
        if (c == '\n') ++lines;
    close(fds[0]);
    // Ticks written after the reader went.
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 1\r\n", 120)) << game.Read("errors.txt");
    const size_t ticks = game.Count("debug.txt", ":tick ");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":tick ", 60, ticks + 3)) << Ended(WaitForEnd());
    EXPECT_FALSE(SettingsSaved());
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    const int status = WaitForEnd();
    EXPECT_EQ(Ended(status), "exit 0");
    EXPECT_TRUE(SettingsSaved());
}

// The terminal went away: the game ends as on SIGTERM, saving its settings.
TEST_F(GameSignalsTest, HangUpEndsTheGameAsSigtermDoes) {
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 2\r\n", 120)) << game.Read("errors.txt");
    EXPECT_FALSE(SettingsSaved());
    ASSERT_EQ(kill(game.Pid(), SIGHUP), 0);
    const int status = WaitForEnd();
    EXPECT_EQ(Ended(status), "exit 0");
    EXPECT_TRUE(SettingsSaved());
}

// Started under nohup, which set the hang-up to be ignored: it stays ignored and the game plays on.
TEST_F(GameSignalsTest, AHangUpIgnoredAtTheStartStaysIgnored) {
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {}, -1, {SIGHUP}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 2\r\n", 120)) << game.Read("errors.txt");
    ASSERT_EQ(kill(game.Pid(), SIGHUP), 0);
    const size_t ticks = game.Count("debug.txt", ":tick ");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":tick ", 60, ticks + 3)) << "the hang-up ended the game: " << Ended(WaitForEnd());
    EXPECT_FALSE(SettingsSaved());
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    EXPECT_EQ(Ended(WaitForEnd()), "exit 0");
    EXPECT_TRUE(SettingsSaved());
}

// The X server went away under the game: it says so in the error log and saves its settings.
TEST_F(GameSignalsTest, ALostDisplayIsLoggedAndTheSettingsAreSaved) {
    auto server = std::make_unique<PrivateXServer>();
    ASSERT_TRUE(server->Started());
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {"DISPLAY=" + server->Display()}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 2\r\n", 120)) << game.Read("errors.txt");
    EXPECT_FALSE(SettingsSaved());
    server.reset();
    const int status = WaitForEnd();
    EXPECT_EQ(Ended(status), "exit 1");
    EXPECT_EQ(game.Count("errors.txt", "went away; the game ends."), 1u) << game.Read("errors.txt");
    EXPECT_TRUE(SettingsSaved());
}

}  // namespace
