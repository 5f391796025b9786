// Memory a script asks for, in the real game: three hundred fast fonts of one look and a hundred
// emitters of the biggest pool raise the game's peak resident memory by a few megabytes, each
// bound says so once in errors.txt, and the script goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/game_copy.h"
#include "support/game_process.h"

namespace {

// The start script: says it is ready and waits for the file "go", then makes the fonts and the
// emitters (one each step) and ticks once a second.
constexpr const char* kAttack =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n"
    "void Main()\n{\nint n = 0;\nLogMsg(\"ready\");\n"
    "wait_go:\nWait(50);\nif (FileExists(\"go.txt\") == 0)\n{\ngoto wait_go;\n}\n"
    "fonts:\nAddFastFont(\"Arial\", \"\", 50);\nn += 1;\nWait(1);\nif (n < 300)\n{\ngoto fonts;\n}\n"
    "n = 0;\nemitters:\nCreateParticle(\"script\\\\flood.pss\");\nn += 1;\nWait(1);\nif (n < 100)\n{\ngoto emitters;\n}\n"
    "LogMsg(\"made\");\nint t = 0;\ntick:\nWait(1000);\nt += 1;\nLogMsg(\"tick $t$\");\ngoto tick;\n}\n";

// More particles than the budget of all emitters holds: 5000 live in each.
constexpr const char* kFlood =
    "ParticleSystem \"Flood\" 1 {\n  Position = XYZ(30, 1, 20)\n  EventSequence \"Many\" {\n    LifeTime = 1\n"
    "    EmitRate = 5000\n    NumParticles = 100000\n    EmitRadius = XYZ(Random(-5, 5), 0, Random(-5, 5))\n"
    "    initial Size = 0.1\n  }\n}\n";

TEST(ScriptMemory, ManyFastFontsAndEmittersStayWithinTheirBounds) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    game.WriteScript("script/init.c", kAttack);
    std::ofstream(game.Dir() + "script/flood.pss") << kFlood;
    // The sanitizer keeps freed blocks resident for a while (256 MB of them): what is measured
    // here is what the game holds.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=0";
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {asan_options}));

    ASSERT_TRUE(game.WaitFor("debug.txt", "ready\r\n", 120)) << game.Read("debug.txt");
    const long before = PeakResidentKb(game.Pid());
    ASSERT_GT(before, 0);
    std::ofstream(game.Dir() + "go.txt") << "go";
    ASSERT_TRUE(game.WaitFor("debug.txt", "made\r\n", 300)) << game.Read("debug.txt");
    // Two seconds of emission fill the budget.
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 2\r\n", 300)) << game.Read("debug.txt");
    const long after = PeakResidentKb(game.Pid());
    // One glyph texture and the budget's particles (some 25 MB) with their growth; each font
    // of its own texture or each whole pool would take hundreds.
    EXPECT_LT(after - before, 150L * 1024) << "peak resident memory rose from " << before << " kB to " << after << " kB";
    EXPECT_EQ(game.Count("errors.txt", "AddFastFont: at most 256 fast fonts"), 1u) << game.Read("errors.txt");
    EXPECT_EQ(game.Count("errors.txt", "The particles of all emitters are bounded to 200000"), 1u)
        << game.Read("errors.txt");
}

}  // namespace
