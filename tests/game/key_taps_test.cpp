// Key taps in the real game on an X server of the test's own: every tap of a key bound to a
// script runs the script once, however short the tap (pressed and released between two readings
// of the keyboard), and quick typing reaches a text field whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "game_window_fixture.h"
#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/x11_window.h"
#include "support/x_server.h"

namespace {

constexpr int kTaps = 40;

// F5 runs the tap script; typed text goes to a field whose Enter logs it.
constexpr const char* kStart =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Typed()\n{\nLogMsg(\"typed: $g_st_last_string$\");\n}\n"
    "void Main()\n{\nBindKeyToScript(\"f5\", \"script\\\\tap.c\", 0);\n"
    "int i_field = CreatePicInput(\"Field\", \"\", 0, 0);\nEntSetXY(i_field, 100.0, 100.0);\n"
    "EntPicInputSetTrigger(i_field, i_my_id, \"Typed\");\nLogMsg(\"ready\");\n}\n";
constexpr const char* kTap = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\nLogMsg(\"tap\");\n}\n";

TEST(KeyTaps, EveryTapRegistersOnceAndTypedTextArrivesWhole) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    game.WriteScript("script/init.c", kStart);
    game.WriteScript("script/tap.c", kTap);
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(StartInFocusedWindow(game, ":ready\r\n", &window));
    const std::string id = std::to_string(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // A tap while the game is stopped (SIGSTOP) reaches it, press and release together, between
    // two of its readings of the keyboard, every time; taps of 12 ms while it runs fall between
    // readings by chance. Each tap goes out once the one before has run its script, so two taps
    // never share the same two readings, however slow the frames.
    size_t expected = 0;
    for (const bool held_still : {true, false}) {
        SCOPED_TRACE(held_still ? "between two readings" : "12 ms taps");
        for (int i = 0; i < kTaps; ++i) {
            if (held_still) kill(game.Pid(), SIGSTOP);
            RunCommand(std::string("xdotool keydown F5") + (held_still ? "" : " sleep 0.012") + " keyup F5");
            if (held_still) kill(game.Pid(), SIGCONT);
            ++expected;
            ASSERT_TRUE(game.WaitFor("debug.txt", ":tap\r\n", 10, expected)) << "tap " << i + 1 << " was lost";
        }
    }
    game.WaitFor("debug.txt", ":tap\r\n", 2, expected + 1);  // time for any tap counted twice
    EXPECT_EQ(game.Count("debug.txt", ":tap\r\n"), expected);

    // The field holds fifteen characters.
    RunCommand("xdotool type --window " + id + " --delay 1 'quick brown fox'");
    RunCommand("xdotool key --window " + id + " Return");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":typed: ", 10)) << game.Read("debug.txt");
    EXPECT_EQ(game.Count("debug.txt", ":typed: quick brown fox\r\n"), 1u) << game.Read("debug.txt");
}

}  // namespace

namespace {

// F5 runs a script that binds F5 to itself again; F6 says the game is still answering.
constexpr const char* kRebindStart =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\nBindKeyToScript(\"f5\", \"script\\\\rebind.c\", 0);\n"
    "BindKeyToScript(\"f6\", \"script\\\\answer.c\", 0);\nLogMsg(\"ready\");\n}\n";
constexpr const char* kRebind =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\nLogMsg(\"rebound\");\n"
    "BindKeyToScript(\"f5\", \"script\\\\rebind.c\", 0);\n}\n";
constexpr const char* kAnswer = "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\nLogMsg(\"answer\");\n}\n";

}  // namespace

// A key-bound script that binds its own key again runs once for the press, and the game goes on
// answering keys; the next press runs both bindings the key now has.
TEST(KeyTaps, AScriptThatRebindsItsOwnKeyRunsOncePerPress) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    game.WriteScript("script/init.c", kRebindStart);
    game.WriteScript("script/rebind.c", kRebind);
    game.WriteScript("script/answer.c", kAnswer);
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(StartInFocusedWindow(game, ":ready\r\n", &window));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Each press while the game is stopped, so that it falls between two readings.
    auto press = [&](const char* key) {
        kill(game.Pid(), SIGSTOP);
        RunCommand(std::string("xdotool keydown ") + key + " keyup " + key);
        kill(game.Pid(), SIGCONT);
    };
    press("F5");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":rebound\r\n", 10)) << game.Read("debug.txt");
    press("F6");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":answer\r\n", 30)) << "the game no longer answers keys";
    EXPECT_EQ(game.Count("debug.txt", ":rebound\r\n"), 1u);
    press("F5");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":rebound\r\n", 10, 3)) << game.Read("debug.txt");
    press("F6");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":answer\r\n", 30, 2)) << "the game no longer answers keys";
    EXPECT_EQ(game.Count("debug.txt", ":rebound\r\n"), 3u);
}
