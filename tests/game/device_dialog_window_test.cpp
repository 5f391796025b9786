// The "Select Device" dialog and the File menu in the real game window, driven with xdotool on
// an X display of the test's own: F2 and Escape change nothing; F2 opens the dialog, whose mode
// list is the display's modes; full screen and OK, or Alt+Enter, keep the game in its window
// with one line each, as the display has no window manager to make the window full screen; and
// the menu's Exit ends the game with status 0.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/display_system.h"
#include "platform/window.h"
#include "shell/device_enumeration.h"
#include "support/game_process.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/x11_window.h"
#include "support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

void Xdotool(const std::string& args) {
    if (std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) != 0) ADD_FAILURE() << "xdotool " << args;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ReadFrom(const std::string& path, std::streamoff offset) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    if (in.tellg() < offset) offset = 0;
    in.seekg(offset);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until the debug log (from `offset` on) holds `needle`, behind the first `after` when one
// is given; the log after `offset`.
bool WaitForLog(const std::string& path, std::streamoff offset, const std::string& needle, int seconds,
                std::string* log, const std::string& after = {}) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    do {
        *log = ReadFrom(path, offset);
        const size_t from = after.empty() ? 0 : log->find(after);
        if (from != std::string::npos && log->find(needle, from) != std::string::npos) return true;
        Sleep(100);
    } while (Clock::now() < end);
    return false;
}

// The mode texts the dialog is to offer: the display's modes of at least 640x400, once each.
// The display is the test's own, which goes with the test: this process's video is started
// only for the reading, so no later test of the binary talks to a server that is gone. The
// modes are read from SDL itself, without the display system's GL probe: a GL driver loaded
// and unloaded again in this process leaves its start-up blocks behind in a library that is
// gone, where the leak checker can no longer tell whose they are.
std::set<std::string> DisplayModeTexts() {
    std::set<std::string> texts;
    std::string error;
    const bool video_was_started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!platform::StartVideo(&error)) return texts;
    struct VideoScope {
        bool keep;
        ~VideoScope() {
            if (!keep) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    } video{video_was_started};
    if (SDL_GetNumVideoDisplays() < 1) return texts;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        const platform::Format format = platform::FormatFromSdl(mode.format);
        if (mode.w < 640 || mode.h < 400 || format == platform::Format::Unknown) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%d x %d x %u", mode.w, mode.h, ModeBitsForDisplay(format));
        texts.insert(text);
    }
    return texts;
}

TEST(DeviceDialogWindow, F2DialogChoosesFullScreenModeAndMenuExitEndsTheGame) {
    const char* x_display = std::getenv("DISPLAY");
    if (!x_display || !*x_display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    // The keys and clicks below need the game's window to keep the keyboard focus and the
    // pointer: on a display of its own, no other test's window can take them.
    PrivateXServer server;
    ASSERT_TRUE(server.Started()) << "needs Xvfb";
    ScopedEnv display("DISPLAY", server.Display().c_str());

    const std::string exe = PELLOVAR_GAME_EXE;
    const std::string debug_log = exe.substr(0, exe.rfind('/') + 1) + "debug.txt";
    // Only this test runs the game in debug mode; the game starts the log anew.
    std::remove(debug_log.c_str());
    const std::streamoff log_start = 0;
    const std::set<std::string> expected_modes = DisplayModeTexts();
    ASSERT_FALSE(expected_modes.empty()) << "the display reports no modes";

    TempDir scratch;
    const pid_t pid = StartGameProcess({"-WINDOWED", "-DEBUG"}, scratch.File("audio.raw"));
    ASSERT_GE(pid, 0);
    struct Reaper {
        pid_t pid;
        bool done = false;
        ~Reaper() {
            if (!done) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        }
    } reaper{pid};

    std::string log;
    ASSERT_TRUE(WaitForLog(debug_log, log_start, "Device created: back buffer 800x600, windowed.", 90, &log)) << log;
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        std::istringstream ids(RunCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                          " --name '^Pellovar$' 2>/dev/null"));
        ids >> window;
        if (window.empty()) Sleep(200);
    }
    ASSERT_FALSE(window.empty()) << "no window titled Pellovar";
    // The game runs its steps, so F2 finds it ready for the dialog. The dialog's loop drops the
    // keys queued before it, then says what it offers: a key sent after that line is its.
    ASSERT_TRUE(WaitForLog(debug_log, log_start, "The start menu.", 120, &log)) << log;

    // F2 and Escape: the dialog ends as Cancel and the device stays as it was.
    Xdotool("key --window " + window + " F2");
    ASSERT_TRUE(WaitForLog(debug_log, log_start, "Select Device offers mode", 60, &log)) << log;
    Xdotool("key --window " + window + " Escape");
    const std::string cancel = "Select Device closed with Cancel";
    ASSERT_TRUE(WaitForLog(debug_log, log_start, cancel, 60, &log)) << log;

    // F2: the dialog opens and offers the display's modes; nothing was made again since Cancel.
    Xdotool("key --window " + window + " F2");
    ASSERT_TRUE(WaitForLog(debug_log, log_start, "Select Device offers mode", 60, &log, cancel)) << log;
    const size_t reopened = log.find("Select Device offers mode", log.find(cancel));
    EXPECT_EQ(log.substr(0, reopened).find("Device created", log.find(cancel)), std::string::npos) << log;

    // Alt+F picks "Fullscreen mode:", Enter is OK: the device is made again, on the window, as
    // this display has no window manager to make the window full screen.
    Xdotool("key --window " + window + " alt+f");
    Xdotool("key --window " + window + " Return");
    const std::string refused = " refused by the display; staying in the window.";
    const std::string ok = "Select Device closed with OK";
    ASSERT_TRUE(WaitForLog(debug_log, log_start, ok, 60, &log)) << log;
    std::set<std::string> offered;
    // Read once the dialog has closed, when the game has written every line of what it offered.
    for (size_t at = log.find("Select Device offers mode ", reopened); at < log.find(ok);
         at = log.find("Select Device offers mode ", at + 1)) {
        const size_t begin = at + std::string("Select Device offers mode ").size();
        std::string text = log.substr(begin, log.find('\n', begin) - begin);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        offered.insert(text);
    }
    EXPECT_EQ(offered, expected_modes);
    ASSERT_TRUE(WaitForLog(debug_log, log_start, refused, 60, &log, ok)) << log;
    ASSERT_TRUE(WaitForLog(debug_log, log_start, "Device created: back buffer 800x600, windowed.", 60, &log, ok))
        << log;
    const size_t line = log.find("Full screen ", log.find(ok));
    ASSERT_NE(line, std::string::npos) << log;
    unsigned width = 0, height = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + line, "Full screen %ux%u", &width, &height), 2);
    EXPECT_NE(width * 10000 + height, 800u * 10000 + 600u);
    char chosen[64];
    std::snprintf(chosen, sizeof chosen, "%u x %u x 32", width, height);
    EXPECT_TRUE(offered.count(chosen)) << chosen;
    EXPECT_EQ(log.find(", full screen."), std::string::npos) << log;
    const std::string geometry = RunCommand("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("800x600"), std::string::npos) << geometry;

    // Alt+Enter asks for full screen again, and the game stays in its window the same way.
    Xdotool("key --window " + window + " alt+Return");
    ASSERT_TRUE(WaitForLog(debug_log, log_start, "Toggling fullscreen.", 30, &log)) << log;
    EXPECT_TRUE(WaitForLog(debug_log, log_start, refused, 60, &log, "Toggling fullscreen.")) << log;
    EXPECT_EQ(log.find("Device reset", log.find("Toggling fullscreen.")), std::string::npos) << log;

    // The menu bar shows while Alt is held; File, then Exit. The pointer goes over "File" before
    // the click and over "Exit" once the menu is open, as the window reads them in that order.
    Xdotool("keydown --window " + window + " alt");
    Xdotool("mousemove --window " + window + " 20 9");
    ASSERT_TRUE(WaitForLog(debug_log, log_start, "File menu bar shown.", 60, &log)) << log;
    Xdotool("click 1");
    Xdotool("keyup --window " + window + " alt");
    ASSERT_TRUE(WaitForLog(debug_log, log_start, "File menu opened.", 60, &log)) << log;
    Xdotool("mousemove --window " + window + " 30 55");
    Xdotool("click 1");

    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, 60, &status)) << "the menu's Exit did not end the game";
    reaper.done = true;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    log = ReadFrom(debug_log, log_start);
    EXPECT_NE(log.find("File menu chose command 40006."), std::string::npos) << log;
}

}  // namespace
