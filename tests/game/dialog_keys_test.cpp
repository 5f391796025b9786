// The key that closes the "Select Device" dialog in the real game, on its own scripts, on an X
// server of the test's own, with keys pressed through XTest as a player presses them: Esc that
// cancels the dialog does not run the game's Esc binding (the quit question), and Enter that
// chooses OK does not end the game's opening dialog, however long the key stays down after the
// dialog has gone. The log tells Enter's OK from Esc's Cancel, though OK with nothing changed
// recreates nothing.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "game_window_fixture.h"
#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/thing_dump.h"
#include "support/x11_window.h"
#include "support/x_keyboard.h"
#include "support/x_server.h"

namespace {

class DeviceDialog {
public:
    DeviceDialog(const GameCopy& game, XTestKeyboard& keys, ThingDump& things)
        : game_(game), keys_(keys), things_(things) {}

    // F2 opens the dialog; `key` goes down, closes it, and stays down until the game has read
    // its keys with the dialog gone. The things two steps after it was let go, by when whatever
    // the key started (a script woken, a thing killed) has run.
    std::string CloseWith(unsigned long key) {
        keys_.Hold(XK_F2, true);
        keys_.Hold(XK_F2, false);
        if (!game_.WaitFor("debug.txt", ":Select Device offers mode", 60, ++opened_)) return "the dialog did not open";
        keys_.Hold(key, true);
        // OK without a change closes it as Cancel does.
        if (!game_.WaitFor("debug.txt", ":Select Device closed with ", 60, ++closed_)) return "the dialog did not close";
        things_.Take();
        keys_.Hold(key, false);
        things_.Take();
        return things_.Take();
    }

private:
    const GameCopy& game_;
    XTestKeyboard& keys_;
    ThingDump& things_;
    size_t opened_ = 0;
    size_t closed_ = 0;
};

TEST(DialogKeys, TheKeyThatClosesTheDeviceDialogNeverReachesTheGame) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    XTestKeyboard keys(server.Display());
    ASSERT_TRUE(keys.Ok()) << "the X server has no XTest";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(StartInFocusedWindow(game, ":The start script runs.\r\n", &window));
    ThingDump things(game, keys);
    // The opening dialog stands until Enter or its OK icon ends it.
    ASSERT_TRUE(things.WaitForOpening(120)) << game.Read("debug.txt");
    DeviceDialog dialog(game, keys, things);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string after_escape = dialog.CloseWith(XK_Escape);
        EXPECT_TRUE(ThingDump::Lists(after_escape, "Intro")) << after_escape;
        EXPECT_FALSE(ThingDump::Lists(after_escape, "Quit")) << "Esc asked to quit:\n" << after_escape;
        EXPECT_EQ(game.Count("debug.txt", ":Select Device closed with Cancel\r\n"), size_t(attempt));
        const std::string after_enter = dialog.CloseWith(XK_Return);
        EXPECT_TRUE(ThingDump::Lists(after_enter, "Intro")) << "Enter ended the opening:\n" << after_enter;
        // Enter is OK; with nothing changed it recreates nothing, and the log says so.
        EXPECT_EQ(game.Count("debug.txt", ":Select Device closed with OK, nothing changed\r\n"), size_t(attempt))
            << game.Read("debug.txt");
    }

    // The game's own Esc asks, and the dump shows it.
    keys.Hold(XK_Escape, true);
    keys.Hold(XK_Escape, false);
    EXPECT_TRUE(things.WaitForThing("Quit", 60)) << game.Read("debug.txt");
}

// The start script waits for keys over and over, and logs each key found held: a key held
// through several steps is logged in each of them.
constexpr const char* kKeyLogger =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n"
    "void Main()\n{\nLogMsg(\"ready\");\nnext:\nWaitForKey(0);\nLogMsg(\"key: $g_st_last_string$\");\ngoto next;\n}\n";

// Up held when the dialog closes is the dialog's; let go and pressed again between two readings
// of the keyboard, it is the game's and reads as held in the steps after, not in one only (the
// mower would stop after one step).
TEST(DialogKeys, AKeyTheDialogTookReadsAsHeldOncePressedAgain) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    XTestKeyboard keys(server.Display());
    ASSERT_TRUE(keys.Ok()) << "the X server has no XTest";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    game.WriteScript("script/init.c", kKeyLogger);
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(StartInFocusedWindow(game, ":ready\r\n", &window));

    keys.Hold(XK_F2, true);
    keys.Hold(XK_F2, false);
    ASSERT_TRUE(game.WaitFor("debug.txt", ":Select Device offers mode", 60)) << game.Read("debug.txt");
    keys.Hold(XK_Up, true);
    keys.Hold(XK_Escape, true);
    keys.Hold(XK_Escape, false);
    ASSERT_TRUE(game.WaitFor("debug.txt", ":Select Device closed with Cancel", 60)) << game.Read("debug.txt");
    const size_t logged = game.Count("debug.txt", ":key: up\r\n");
    // Let go and pressed again while the game is stopped: between two of its readings.
    kill(game.Pid(), SIGSTOP);
    keys.Hold(XK_Up, false);
    // A release and a press of one key within the same moment are the window system's key
    // repeat to SDL; a finger takes longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    keys.Hold(XK_Up, true);
    kill(game.Pid(), SIGCONT);
    EXPECT_TRUE(game.WaitFor("debug.txt", ":key: up\r\n", 60, logged + 3))
        << "Up, held, read as held in " << game.Count("debug.txt", ":key: up\r\n") - logged << " step(s) only";
    keys.Hold(XK_Up, false);
}

}  // namespace
