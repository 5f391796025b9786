// Scripts whose every step costs more than the 0.01 s it stands for, in the real game: many
// scripts that each stay inside their budget of ops, and one script logging in a loop. The game
// slows down, but it still reaches its messages: a quit asked for by a script and SIGTERM end it
// and its settings are saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/log_file.h"
#include "support/game_copy.h"

namespace {

constexpr const char* kNoHooks = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n";

// Counts to 15000 each step, well inside the step's budget of ops, then waits for the next step.
constexpr const char* kBurner =
    "void Main()\n{\nint i = 0;\nburn:\ni = 0;\nspin:\ni += 1;\nif (i < 15000)\n{\ngoto spin;\n}\n"
    "Wait(0);\ngoto burn;\n}\n";
// Starts 600 of them, then asks for the quit three seconds later.
constexpr const char* kBurnersThenQuit =
    "void Main()\n{\nint i = 0;\nmore:\nCreateEntScript(\"Burner\", \"script\\\\burn.c\");\ni += 1;\n"
    "if (i < 600)\n{\ngoto more;\n}\nLogMsg(\"burners started\");\nWait(3000);\nLogMsg(\"quit asked for\");\n"
    "PostQuitMessage();\nidle:\nWait(1000);\ngoto idle;\n}\n";

// Logs as fast as its budget of ops lets it, every step.
constexpr const char* kLogger = "void Main()\n{\nint n = 0;\ntop:\nn += 1;\nLogMsg(\"spam $n$\");\ngoto top;\n}\n";
constexpr const char* kLoggerStart =
    "void Main()\n{\nCreateEntScript(\"Logger\", \"script\\\\spam.c\");\nLogMsg(\"logger started\");\n"
    "idle:\nWait(1000);\ngoto idle;\n}\n";

constexpr const char* kOutOfOps = " ops without waiting";

class SlowStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
        ASSERT_TRUE(game.Ready()) << game.Error();
    }
    // The game with its output thrown away (a logging loop would fill the test's).
    void Start() {
        const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(null_fd, 0);
        const bool started = game.Start({"-WINDOWED", "-DEBUG"}, {}, null_fd);
        close(null_fd);
        ASSERT_TRUE(started);
    }
    void ExpectEndedWithSettingsSaved() {
        int status = 0;
        ASSERT_TRUE(game.WaitForExit(120, &status)) << "the game did not end\n" << game.Read("errors.txt");
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(std::filesystem::exists(game.Dir() + "defaults.dat"));
    }

    GameCopy game;
};

TEST_F(SlowStepsTest, ManyScriptsInsideTheirBudgetsStillLetAScriptQuitTheGame) {
    game.WriteScript("script/init.c", std::string(kNoHooks) + kBurnersThenQuit);
    game.WriteScript("script/burn.c", std::string(kNoHooks) + kBurner);
    Start();
    ASSERT_TRUE(game.WaitFor("debug.txt", "burners started\r\n", 120)) << game.Read("errors.txt");
    ExpectEndedWithSettingsSaved();
    EXPECT_EQ(game.Count("debug.txt", "quit asked for\r\n"), 1u);
    EXPECT_EQ(game.Count("errors.txt", kOutOfOps), 0u) << game.Read("errors.txt");
}

TEST_F(SlowStepsTest, AScriptLoggingInALoopStillLetsSigtermEndTheGame) {
    game.WriteScript("script/init.c", std::string(kNoHooks) + kLoggerStart);
    game.WriteScript("script/spam.c", std::string(kNoHooks) + kLogger);
    Start();
    ASSERT_TRUE(game.WaitFor("debug.txt", "logger started\r\n", 120)) << game.Read("errors.txt");
    // The logger has used up a step's budget of ops.
    ASSERT_TRUE(game.WaitFor("errors.txt", kOutOfOps, 120)) << game.Read("errors.txt");
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    ExpectEndedWithSettingsSaved();
    std::error_code ec;
    EXPECT_LE(std::filesystem::file_size(game.Dir() + "debug.txt", ec), kLogFileLimit + 256);
}

}  // namespace
