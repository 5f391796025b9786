// The real game started for full screen (no "-WINDOWED") on an X display with no window
// manager, where nothing makes its window full screen: it says so in one line and plays in its
// 800x600 window, with a back buffer of the window's size.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/game_copy.h"
#include "support/game_process.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"
#include "support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t Count(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

TEST(GameFullScreen, WithoutAWindowManagerTheGameStaysInItsWindow) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    TempDir scratch;
    const pid_t pid = StartGameProcessFrom(game.Exe(), {"-DEBUG"}, scratch.File("audio.raw"));
    ASSERT_GT(pid, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() { kill(pid, SIGKILL), waitpid(pid, nullptr, 0); }
    } reaper{pid};

    const std::string refused = " refused by the display; staying in the window.";
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (game.Read("debug.txt").find("The start script runs.") == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string log = game.Read("debug.txt");
    ASSERT_NE(log.find("The start script runs."), std::string::npos) << log;
    EXPECT_EQ(Count(log, refused), 1u) << log;
    EXPECT_EQ(log.find(", full screen."), std::string::npos) << log;
    EXPECT_NE(log.find("Device created: back buffer 800x600, windowed."), std::string::npos) << log;
    const unsigned long window = FindXWindow("Pellovar", true);
    ASSERT_NE(window, 0ul);
    const std::string geometry = RunCommand("xdotool getwindowgeometry " + std::to_string(window));
    EXPECT_NE(geometry.find("800x600"), std::string::npos) << geometry;
}

}  // namespace
