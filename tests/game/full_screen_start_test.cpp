// The real game started for full screen (no "-WINDOWED") on an X display with no window
// manager, where nothing makes its window full screen: it says so in one line and plays in its
// 800x600 window, with a back buffer of the window's size.
#include <gtest/gtest.h>

#include <string>

#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/x11_window.h"
#include "support/x_server.h"

namespace {

TEST(GameFullScreen, WithoutAWindowManagerTheGameStaysInItsWindow) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    ASSERT_TRUE(game.Start({"-DEBUG"}));
    // The switch to full screen comes after the start script, as late as a loaded machine makes it.
    const char* const kRefused = " refused by the display; staying in the window.";
    ASSERT_TRUE(game.WaitFor("debug.txt", kRefused, 120)) << game.Read("debug.txt");

    const std::string log = game.Read("debug.txt");
    EXPECT_EQ(game.Count("debug.txt", kRefused), 1u) << log;
    EXPECT_EQ(log.find(", full screen."), std::string::npos) << log;
    EXPECT_NE(log.find("Device created: back buffer 800x600, windowed."), std::string::npos) << log;
    const unsigned long window = FindXWindow("Pellovar", true);
    ASSERT_NE(window, 0ul);
    const std::string geometry = RunCommand("xdotool getwindowgeometry " + std::to_string(window));
    EXPECT_NE(geometry.find("800x600"), std::string::npos) << geometry;
}

}  // namespace
