// The game's pointer in the real game, on its own scripts, on an X server of the test's own,
// driven through XTest as a mouse, a tablet or a virtual machine's pointer drives it: a click
// on the opening dialog's OK icon counts when pressed and released between two readings of the
// mouse, and the pointer goes where a device that reports positions puts it.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>

#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/thing_dump.h"
#include "support/x11_window.h"
#include "support/x_keyboard.h"
#include "support/x_server.h"

namespace {

// Where the start script puts the pointer, and the middle of the OK icon of the opening
// dialog, in the 800 x 600 window.
constexpr int kPointerX = 60, kPointerY = 540;
constexpr int kOkX = 410, kOkY = 211;

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
        display_ = std::make_unique<ScopedEnv>("DISPLAY", server_.Display().c_str());
        ASSERT_TRUE(game_.Ready()) << game_.Error();
        ASSERT_TRUE(game_.Start({"-WINDOWED", "-DEBUG"}));
        ASSERT_TRUE(game_.WaitFor("debug.txt", ":The start script runs.\r\n", 120)) << game_.Read("debug.txt");
        const unsigned long window = FindXWindow("Pellovar", true);
        ASSERT_NE(window, 0ul);
        window_ = std::to_string(window);
        Xdotool("windowfocus " + window_);
        ASSERT_TRUE(keys_.Ok()) << "the X server has no XTest";
        things_ = std::make_unique<ThingDump>(game_, keys_);
        ASSERT_TRUE(things_->WaitForOpening(120)) << game_.Read("debug.txt");
    }
    // The opening dialog ends when its OK icon is clicked.
    bool OkClicked() { return things_->WaitForThing("Intro", 60, false); }
    void TearDown() override { Xdotool("mouseup 1"); }

    // xdotool moves and clicks through XTest: the server takes them for its own pointer's.
    static void Xdotool(const std::string& args) { RunCommand("xdotool " + args + " 2>&1"); }
    // Puts the system pointer at a point of the window.
    void PlaceAt(int x, int y) {
        Xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    }

    PrivateXServer server_;
    std::unique_ptr<ScopedEnv> display_;
    XTestKeyboard keys_{server_.Display()};
    GameCopy game_;
    std::unique_ptr<ThingDump> things_;
    std::string window_;
};

// Moved by its movement from where the script put it, as a mouse moves it, then clicked while
// the game is stopped: press and release come between two of its readings.
TEST_F(PointerTest, AClickBetweenTwoReadingsOfTheMouseClicksTheOkIcon) {
    PlaceAt(kPointerX, kPointerY);
    Xdotool("mousemove_relative -- " + std::to_string(kOkX - kPointerX) + " " + std::to_string(kOkY - kPointerY));
    kill(game_.Pid(), SIGSTOP);
    Xdotool("mousedown 1 mouseup 1");
    kill(game_.Pid(), SIGCONT);
    EXPECT_TRUE(OkClicked()) << game_.Read("debug.txt");
}

// A device that reports positions: the pointer goes to each, and a click there hits the icon.
TEST_F(PointerTest, APointerMovedToAPositionIsThere) {
    PlaceAt(700, 100);
    PlaceAt(kOkX, kOkY);
    // Held until the game has read the press, so only where the pointer stands counts.
    Xdotool("mousedown 1");
    EXPECT_TRUE(OkClicked()) << game_.Read("debug.txt");
    Xdotool("mouseup 1");
}

}  // namespace
