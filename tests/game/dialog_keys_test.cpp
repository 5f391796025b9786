// The key that closes the "Select Device" dialog in the real game, on its own scripts, on an X
// server of the test's own, with keys pressed through XTest as a player presses them: Esc that
// cancels the dialog does not run the game's Esc binding (the quit question), and Enter that
// chooses OK does not end the game's opening dialog, however long the key stays down after the
// dialog has gone.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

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
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));
    ASSERT_TRUE(game.WaitFor("debug.txt", ":The start script runs.\r\n", 120)) << game.Read("debug.txt");
    const unsigned long window = FindXWindow("Pellovar", true);
    ASSERT_NE(window, 0ul);
    RunCommand("xdotool windowfocus " + std::to_string(window));
    ThingDump things(game, keys);
    // The opening dialog stands until Enter or its OK icon ends it.
    ASSERT_TRUE(things.WaitForOpening(120)) << game.Read("debug.txt");
    DeviceDialog dialog(game, keys, things);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string after_escape = dialog.CloseWith(XK_Escape);
        EXPECT_TRUE(ThingDump::Lists(after_escape, "Intro")) << after_escape;
        EXPECT_FALSE(ThingDump::Lists(after_escape, "Quit")) << "Esc asked to quit:\n" << after_escape;
        const std::string after_enter = dialog.CloseWith(XK_Return);
        EXPECT_TRUE(ThingDump::Lists(after_enter, "Intro")) << "Enter ended the opening:\n" << after_enter;
    }

    // The game's own Esc asks, and the dump shows it.
    keys.Hold(XK_Escape, true);
    keys.Hold(XK_Escape, false);
    EXPECT_TRUE(things.WaitForThing("Quit", 60)) << game.Read("debug.txt");
}

}  // namespace
