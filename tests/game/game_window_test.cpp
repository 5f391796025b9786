// Starts the real game in a window on the X display the test runs under, finds the window by
// its title, takes a screenshot, asks the window to close as a window manager would, and
// checks the exit status, the error log and that the start script ran.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "shell/input.h"
#include "shell/key_binding.h"
#include "shell/settings.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"

namespace {

using Clock = std::chrono::steady_clock;

bool FileHolds(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

TEST(GameWindow, OpensTitledWindowRunsAndClosesCleanly) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";

    const std::string exe = PELLOVAR_GAME_EXE;
    const std::string game_dir = exe.substr(0, exe.rfind('/') + 1);
    const std::string errors = game_dir + "errors.txt";
    const std::string settings = game_dir + "defaults.dat";
    const std::string debug = game_dir + "debug.txt";
    std::remove(errors.c_str());
    std::remove(settings.c_str());

    TempDir scratch;
    const pid_t pid = StartGameProcess({"-WINDOWED", "-DEBUG"}, scratch.File("audio.raw"));
    ASSERT_GE(pid, 0);

    // The window appears once the game has created its device.
    unsigned long window = 0;
    int status = 0;
    bool exited = false;
    const auto end = Clock::now() + std::chrono::seconds(90);
    while (!window && Clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        window = FindXWindow("Pellovar", true);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!window && !exited) kill(pid, SIGKILL), waitpid(pid, &status, 0);
    ASSERT_FALSE(exited) << "the game ended before its window appeared, status " << status;
    ASSERT_NE(window, 0ul) << "no window titled Pellovar";

    // Let it run until its first step has run the start script: it must still be running then.
    const auto started_by = Clock::now() + std::chrono::seconds(120);
    while (!FileHolds(debug, ":The start script runs.\r\n") && Clock::now() < started_by) {
        ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << "the game ended on its own, status " << status;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << "the game ended on its own, status " << status;

    const std::string geometry = RunCommand("xdotool getwindowgeometry " + std::to_string(window));
    EXPECT_NE(geometry.find("800x600"), std::string::npos) << geometry;
    // The window is the start-up probe's spare one, which was made fixed in size: it can be
    // resized as a window made afresh can, down to the game's smallest and without an upper bound.
    WindowSizeHints hints;
    ASSERT_TRUE(ReadSizeHints(window, &hints));
    EXPECT_EQ(hints.min_width, 100);
    EXPECT_EQ(hints.min_height, 100);
    EXPECT_GT(hints.max_width, 800) << "the window cannot be made wider";
    EXPECT_GT(hints.max_height, 600) << "the window cannot be made taller";

    const std::string shot = scratch.File("game.xwd");
    EXPECT_EQ(std::system(("xwd -silent -id " + std::to_string(window) + " -out " + shot).c_str()), 0);
    struct stat info{};
    ASSERT_EQ(stat(shot.c_str(), &info), 0);
    EXPECT_GT(info.st_size, 800 * 600 * 3);

    ASSERT_TRUE(SendWmClose(window));
    if (!WaitForExit(pid, 60, &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the game did not end after its window was closed";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::ifstream in(errors, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    EXPECT_EQ(text.str(), "") << "errors.txt";

    // The start script ran on the first step.
    std::ifstream debug_log(debug, std::ios::binary);
    std::stringstream debug_text;
    if (debug_log) debug_text << debug_log.rdbuf();
    EXPECT_NE(debug_text.str().find(":The start script runs.\r\n"), std::string::npos) << debug_text.str();

    // Without a settings file the game writes one at exit: the display block with the default
    // 800x600x32 window, then the twelve key bindings.
    std::ifstream saved(settings, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1020u);
    const unsigned char head[20] = {0xC4, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0, 0, 0x58, 0x02, 0, 0, 0x20, 0, 0, 0};
    EXPECT_EQ(bytes.compare(0, sizeof head, std::string(reinterpret_cast<const char*>(head), sizeof head)), 0);
    EXPECT_EQ(bytes.compare(200, 4, std::string("\x0c\0\0\0", 4)), 0) << "binding count";
    // They are the bindings the entry's rebinds give over the defaults.
    CInput input;
    BindEntryKeys(input);
    CSettings expected;
    ASSERT_TRUE(expected.SaveTo(scratch.File("expected.dat"), &input));
    const std::string expected_bytes = scratch.Read("expected.dat");
    ASSERT_EQ(expected_bytes.size(), bytes.size());
    EXPECT_EQ(bytes.substr(200), expected_bytes.substr(200));
}

}  // namespace
