// Every wait of the real game for the player ends when the player, or the system, asks the game
// to quit: the start-up message box on a display the game cannot use, the "Select Device"
// dialog (two of them queued by F2 pressed twice in one frame) and the File menu, each under
// SIGTERM, SIGINT, SIGHUP and the window's close box. A game that ran ends with status 0 and its
// settings saved; a start that refused ends with a failure status.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game_window_fixture.h"
#include "support/game_copy.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"
#include "support/x_keyboard.h"
#include "support/x_server.h"
#include "support/xwd_image.h"

namespace {

constexpr const char* kStartBoxTitle = "DirectX version from the 70's detected";

// How the quit is asked for: a signal, or (0) the close box of the window.
struct QuitWay {
    const char* name;
    int signal_number;
};
constexpr QuitWay kQuitWays[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"close box", 0}};

bool AskToQuit(pid_t pid, const QuitWay& way, unsigned long window) {
    if (way.signal_number) return kill(pid, way.signal_number) == 0;
    return SendWmClose(window);
}

std::string Ended(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "?";
}

// The shown window of that title, once there is one; 0 when the game ended first or none came.
unsigned long WaitForWindow(const GameCopy& game, const std::string& title) {
    for (int tries = 0; tries < 1200; ++tries) {
        if (unsigned long window = FindXWindow(title, true)) return window;
        siginfo_t info{};
        if (waitid(P_PID, id_t(game.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == game.Pid())
            return 0;
        usleep(100 * 1000);
    }
    return 0;
}

// Whether the box's lower part, where its buttons are, holds marks that stand out from its
// background (the colour of its corner inside the frame): frames and labels drawn in the
// background's colour, or one close to it, cannot be read.
bool ButtonsReadable(const XwdImage& box) {
    if (box.width < 20 || box.height < 20) return false;
    const uint32_t background = box.At(4, 4);
    const auto luma = [](uint32_t rgb) { return int((rgb >> 16) & 0xFF) * 3 + int((rgb >> 8) & 0xFF) * 6 + int(rgb & 0xFF); };
    size_t marks = 0;
    for (uint32_t y = box.height * 6 / 10; y + 3 < box.height; ++y)
        for (uint32_t x = 3; x + 3 < box.width; ++x)
            if (std::abs(luma(box.At(x, y)) - luma(background)) > 10 * 128) ++marks;
    return marks > 200;
}

// A display the game cannot use, where it says so in a box before it ends: a palette screen of
// 8 bits, and a screen without GLX.
struct Unusable {
    const char* name;
    const char* screen;
    std::vector<std::string> options;
};

TEST(ModalQuit, TheStartBoxOnAnUnusableDisplayEndsOnEveryQuitRequest) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    const Unusable displays[] = {{"8-bit screen", "1024x768x8", {}},
                                 {"no GLX", "1024x768x24", {"-extension", "GLX"}}};
    for (const Unusable& display : displays) {
        PrivateXServer server(display.screen, display.options);
        ASSERT_TRUE(server.Started()) << "needs Xvfb";
        ScopedEnv x_display("DISPLAY", server.Display().c_str());
        for (const QuitWay& way : kQuitWays) {
            SCOPED_TRACE(std::string(display.name) + ", " + way.name);
            GameCopy game;
            ASSERT_TRUE(game.Ready()) << game.Error();
            // The box shown, as a player's start shows it.
            ASSERT_TRUE(game.Start({"-WINDOWED"}, {"PELLOVAR_MESSAGEBOX"}));
            const unsigned long box = WaitForWindow(game, kStartBoxTitle);
            ASSERT_NE(box, 0ul) << "no box titled \"" << kStartBoxTitle << "\"; errors.txt:\n" << game.Read("errors.txt");
            if (way.signal_number == SIGTERM) {
                TempDir scratch;
                XwdImage image;
                ASSERT_TRUE(ShootWindow(box, scratch.File("box.xwd"), &image));
                EXPECT_TRUE(ButtonsReadable(image)) << "the box's buttons cannot be told from its background";
            }
            ASSERT_TRUE(AskToQuit(game.Pid(), way, box));
            int status = 0;
            ASSERT_TRUE(game.WaitForExit(60, &status)) << "the box stood through the quit request";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "a refused start ended with " << Ended(status);
        }
    }
}

// The real game in its window on an X server of the test's own, with the keyboard focus.
class ModalQuitGame : public GameInWindowTest {
protected:
    // Asks to quit and expects the game to end as a game that ran ends: status 0, settings saved.
    void ExpectQuitEndsTheGame(const QuitWay& way) {
        EXPECT_FALSE(std::filesystem::exists(game_.Dir() + "defaults.dat"));
        ASSERT_TRUE(AskToQuit(game_.Pid(), way, window_));
        int status = 0;
        ASSERT_TRUE(game_.WaitForExit(60, &status)) << "the game ran on after " << way.name << ":\n"
                                                    << game_.Read("debug.txt");
        EXPECT_EQ(Ended(status), "exit 0");
        EXPECT_TRUE(std::filesystem::exists(game_.Dir() + "defaults.dat")) << "the settings were not saved";
    }
};

class ModalQuitWays : public ModalQuitGame, public ::testing::WithParamInterface<QuitWay> {};

// F2 twice between two frames (the game stopped meanwhile): one dialog, and the quit ends it
// and the game.
TEST_P(ModalQuitWays, TheDeviceDialogEndsTheGameHoweverManyF2Queued) {
    kill(game_.Pid(), SIGSTOP);
    Tap(XK_F2);
    Tap(XK_F2);
    kill(game_.Pid(), SIGCONT);
    ASSERT_TRUE(game_.WaitFor("debug.txt", ":Select Device offers mode", 60)) << game_.Read("debug.txt");
    ExpectQuitEndsTheGame(GetParam());
    EXPECT_EQ(game_.Count("debug.txt", ":Select Device closed with "), 1u) << game_.Read("debug.txt");
}

TEST_P(ModalQuitWays, TheOpenFileMenuEndsTheGame) {
    // Alt shows the bar; a click on "File" opens the menu.
    RunCommand("xdotool keydown alt mousemove --window " + std::to_string(window_) + " 20 9");
    ASSERT_TRUE(game_.WaitFor("debug.txt", ":File menu bar shown.", 60)) << game_.Read("debug.txt");
    RunCommand("xdotool click 1 keyup alt");
    ASSERT_TRUE(game_.WaitFor("debug.txt", ":File menu opened.", 60)) << game_.Read("debug.txt");
    ExpectQuitEndsTheGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Each, ModalQuitWays, ::testing::ValuesIn(kQuitWays),
                         [](const ::testing::TestParamInfo<QuitWay>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
