#pragma once
// The real game in its window on an X server of the test's own, with the keyboard focus, for
// the tests that drive it through XTest as a player's keyboard and mouse drive it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/x11_window.h"
#include "support/x_keyboard.h"
#include "support/x_server.h"

// Starts `game` windowed, waits until its log says `ready` and gives its window, in `window`,
// the keyboard focus.
inline void StartInFocusedWindow(GameCopy& game, const char* ready, unsigned long* window) {
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));
    ASSERT_TRUE(game.WaitFor("debug.txt", ready, 120)) << game.Read("debug.txt");
    *window = FindXWindow("Pellovar", true);
    ASSERT_NE(*window, 0ul);
    RunCommand("xdotool windowfocus " + std::to_string(*window));
}

class GameInWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
        display_ = std::make_unique<ScopedEnv>("DISPLAY", server_.Display().c_str());
        ASSERT_TRUE(keys_.Ok()) << "the X server has no XTest";
        ASSERT_TRUE(game_.Ready()) << game_.Error();
        ASSERT_NO_FATAL_FAILURE(StartInFocusedWindow(game_, ":The start script runs.\r\n", &window_));
    }
    void Tap(unsigned long keysym) {
        keys_.Hold(keysym, true);
        keys_.Hold(keysym, false);
    }

    PrivateXServer server_;
    std::unique_ptr<ScopedEnv> display_;
    XTestKeyboard keys_{server_.Display()};
    GameCopy game_;
    unsigned long window_ = 0;
};
