// A script that floods the game with heavy calls and never waits, in the real game: long texts
// added to a text box, or pictures made, in a loop. The work of each call is taken from the
// script's budget as its statements are, so the game goes on stepping and drawing, what the
// script piles up stops at its bound with a line, and SIGTERM still ends the game at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/game_copy.h"
#include "support/game_process.h"

namespace {

// The start script: starts the flood beside it, then logs a count every hundred short waits,
// about a second of steps: a count that comes shows steps of their usual length, where a
// wait of a second would come after a single step that took the second.
constexpr const char* kTicker =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n"
    "void Main()\n{\nint i_flood = CreateEntScript(\"Flood\", \"script\\\\flood.c\");\nint n = 0;\nint k = 0;\n"
    "tick:\nWait(10);\nk += 1;\nif (k < 100)\n{\ngoto tick;\n}\nk = 0;\nn += 1;\nLogMsg(\"tick $n$\");\ngoto tick;\n}\n";

std::string FloodScript(const std::string& body) {
    return "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\n" + body + "}\n";
}

struct Flood {
    const char* name;
    std::string body;
    // The line the flood's bound writes once it is met within the first seconds ("" for none).
    const char* bound_line;
};

TEST(ScriptFloods, HeavyCallsInALoopMeetTheBudgetAndTheGameEndsOnSigterm) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    const std::string long_text(60000, 'x');
    const Flood floods[] = {
        {"DialogAdd of a long text",
         "int i_box = CreateDialog(\"Flooded\");\nstring s = \"" + long_text + "\";\ntop:\nDialogAdd(i_box, s);\ngoto top;\n",
         "A text box holds 8388608 characters, the most it may"},
        {"CreateEntPic", "top:\nCreateEntPic(\"Flooded\");\ngoto top;\n", ""},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.name);
        GameCopy game;
        ASSERT_TRUE(game.Ready()) << game.Error();
        game.WriteScript("script/init.c", kTicker);
        game.WriteScript("script/flood.c", FloodScript(flood.body));
        // The sanitizer keeps freed blocks resident for a while: what is measured is what the
        // game holds.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string asan_options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=0";
        ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {asan_options}));

        // Steps go on at their pace under the flood: the ticker ticks.
        ASSERT_TRUE(game.WaitFor("debug.txt", "tick 3\r\n", kHeavyStepsSeconds)) << game.Read("errors.txt");
        EXPECT_GE(game.Count("errors.txt", "Script script\\flood.c ran "), 1u) << game.Read("errors.txt");
        if (*flood.bound_line) {
            ASSERT_TRUE(game.WaitFor("errors.txt", flood.bound_line, 60)) << game.Read("errors.txt");
            EXPECT_EQ(game.Count("errors.txt", flood.bound_line), 1u);
        }
        const long peak_kb = PeakResidentKb(game.Pid());
        std::printf("%s: peak resident memory %ld MB after three hundred steps\n", flood.name, peak_kb / 1024);
        EXPECT_LT(peak_kb, 1024L * 1024) << "the flood took more than 1 GB";

        ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(game.WaitForExit(kEndAfterHeavyStepsSeconds, &status)) << "the game did not end on SIGTERM";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
}

}  // namespace
