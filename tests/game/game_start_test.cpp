// Starts the real game over and over on an X server of the test's own, where the game is the
// only client, and checks that every start opens the game's window; and what a start on a
// display with nothing usable leaves in the error log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/game_process.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"
#include "support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

// Waits for the game's shown window; 0 when the game ended first or none came in time.
unsigned long WaitForGameWindow(pid_t pid, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (unsigned long window = FindXWindow("Pellovar", true)) return window;
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

TEST(GameStart, OpensItsWindowFiftyTimesInARow) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());

    const std::string exe = PELLOVAR_GAME_EXE;
    const std::string errors = exe.substr(0, exe.rfind('/') + 1) + "errors.txt";
    TempDir scratch;
    // Nothing else stays connected: the game is the display's only client, and each start
    // follows the end of the one before, when the server resets itself.
    int windows = 0;
    for (int start = 1; start <= 50; ++start) {
        std::remove(errors.c_str());
        const pid_t pid = StartGameProcess({"-windowed"}, scratch.File("audio.raw"));
        ASSERT_GE(pid, 0);
        const unsigned long window = WaitForGameWindow(pid, 60);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        if (window) {
            ++windows;
        } else {
            ADD_FAILURE() << "start " << start << " showed no window ("
                          << (WIFEXITED(status) ? "ended with " + std::to_string(WEXITSTATUS(status))
                                                : std::string("killed"))
                          << "); errors.txt:\n"
                          << ReadText(errors);
        }
    }
    EXPECT_EQ(windows, 50);
    std::remove(errors.c_str());
}

// SDL's offscreen driver gives GL but no display mode a device can use: the error log says what
// was found before the box that ends the game, which ends with a failure status.
TEST(GameStart, ADisplayWithNothingUsableIsExplainedBeforeTheBox) {
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    const std::string exe = PELLOVAR_GAME_EXE;
    const std::string errors = exe.substr(0, exe.rfind('/') + 1) + "errors.txt";
    std::remove(errors.c_str());
    TempDir scratch;
    const pid_t pid = StartGameProcess({"-windowed"}, scratch.File("audio.raw"));
    ASSERT_GE(pid, 0);
    int status = 0;
    if (!WaitForExit(pid, 60, &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the game did not end after its error box";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0) << "a start that refused reported success";
    const std::string text = ReadText(errors);
    const size_t why = text.find("The display offers no usable device: SDL video driver \"offscreen\"");
    const size_t box = text.find("Could not find any compatible Direct3D");
    ASSERT_NE(why, std::string::npos) << text;
    ASSERT_NE(box, std::string::npos) << text;
    EXPECT_LT(why, box) << text;
    const std::string line = text.substr(why, text.find('\n', why) - why);
    EXPECT_NE(line.find("display 0"), std::string::npos) << line;
    EXPECT_NE(line.find("modes"), std::string::npos) << line;
    std::remove(errors.c_str());
}

}  // namespace
