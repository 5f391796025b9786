// The real game and what its surroundings do to it: its output piped into a program that stops
// reading, the terminal it was started from hanging up, the X server going away, SIGTERM while
// its start waits on something that never comes. Each ends the game (or not) with its settings
// saved where it ran.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/game_copy.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

namespace {

// Logs a tick ten times a second.
constexpr const char* kTicker =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\n"
    "void Main()\n{\nint n = 0;\ntick:\nWait(100);\nn += 1;\nLogMsg(\"tick $n$\");\ngoto tick;\n}\n";

class GameSignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
        ASSERT_TRUE(game.Ready()) << game.Error();
        game.WriteScript("script/init.c", kTicker);
    }
    bool SettingsSaved() const { return std::filesystem::exists(game.Dir() + "defaults.dat"); }
    // The status the game ended with, once it has; fails the test when it does not end.
    int WaitForEnd() {
        int status = 0;
        EXPECT_TRUE(game.WaitForExit(60, &status)) << "the game did not end";
        return status;
    }
    static std::string Ended(int status) {
        if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
        return "?";
    }

    GameCopy game;
};

// As `pellovar -DEBUG | head -2`: the reader takes two lines and goes; the game goes on.
TEST_F(GameSignalsTest, OutputIntoAPipeNobodyReadsAnyMoreIsNoReasonToEnd) {
    // Close-on-exec: the game gets the writing end only, so the pipe breaks when the reader goes.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const bool started = game.Start({"-WINDOWED", "-DEBUG"}, {}, fds[1]);
    close(fds[1]);
    ASSERT_TRUE(started);
    int lines = 0;
    char c = 0;
    while (lines < 2 && read(fds[0], &c, 1) == 1)
        if (c == '\n') ++lines;
    close(fds[0]);
    // Ticks written after the reader went.
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 1\r\n", 120)) << game.Read("errors.txt");
    const size_t ticks = game.Count("debug.txt", ":tick ");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":tick ", 60, ticks + 3)) << Ended(WaitForEnd());
    EXPECT_FALSE(SettingsSaved());
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    const int status = WaitForEnd();
    EXPECT_EQ(Ended(status), "exit 0");
    EXPECT_TRUE(SettingsSaved());
}

// The terminal went away: the game ends as on SIGTERM, saving its settings.
TEST_F(GameSignalsTest, HangUpEndsTheGameAsSigtermDoes) {
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 2\r\n", 120)) << game.Read("errors.txt");
    EXPECT_FALSE(SettingsSaved());
    ASSERT_EQ(kill(game.Pid(), SIGHUP), 0);
    const int status = WaitForEnd();
    EXPECT_EQ(Ended(status), "exit 0");
    EXPECT_TRUE(SettingsSaved());
}

// Started under nohup, which set the hang-up to be ignored: it stays ignored and the game plays on.
TEST_F(GameSignalsTest, AHangUpIgnoredAtTheStartStaysIgnored) {
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {}, -1, {SIGHUP}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 2\r\n", 120)) << game.Read("errors.txt");
    ASSERT_EQ(kill(game.Pid(), SIGHUP), 0);
    const size_t ticks = game.Count("debug.txt", ":tick ");
    ASSERT_TRUE(game.WaitFor("debug.txt", ":tick ", 60, ticks + 3)) << "the hang-up ended the game: " << Ended(WaitForEnd());
    EXPECT_FALSE(SettingsSaved());
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    EXPECT_EQ(Ended(WaitForEnd()), "exit 0");
    EXPECT_TRUE(SettingsSaved());
}

// The X server went away under the game: it says so in the error log and saves its settings.
TEST_F(GameSignalsTest, ALostDisplayIsLoggedAndTheSettingsAreSaved) {
    auto server = std::make_unique<PrivateXServer>();
    ASSERT_TRUE(server->Started());
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}, {"DISPLAY=" + server->Display()}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "tick 2\r\n", 120)) << game.Read("errors.txt");
    EXPECT_FALSE(SettingsSaved());
    server.reset();
    const int status = WaitForEnd();
    EXPECT_EQ(Ended(status), "exit 1");
    EXPECT_EQ(game.Count("errors.txt", "went away; the game ends."), 1u) << game.Read("errors.txt");
    EXPECT_TRUE(SettingsSaved());
}

// A display that takes a client's connection and never answers it, as a frozen X server or a
// stalled forwarded display does: the abstract socket Xlib tries first for ":N".
class SilentDisplay {
public:
    SilentDisplay() {
        for (int number = 300; number < 400 && display_.empty(); ++number) {
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 8) == 0) {
                display_ = ":" + std::to_string(number);
                break;
            }
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
        }
    }
    ~SilentDisplay() {
        if (client_ >= 0) ::close(client_);
        if (fd_ >= 0) ::close(fd_);
    }
    const std::string& Display() const { return display_; }
    // Whether a client connected within the time; its connection is held, unanswered.
    bool WaitForClient(int seconds) {
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, seconds * 1000) != 1) return false;
        client_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

private:
    int fd_ = -1;
    int client_ = -1;
    std::string display_;
};

// Waits until `ready` holds, while the game runs; false when the game ended first or time ran out.
bool WaitWhileRunning(const GameCopy& game, int seconds, const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        siginfo_t info{};
        if (waitid(P_PID, id_t(game.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == game.Pid())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// SIGTERM ends a start that waits on something that never comes. Nothing reads a quit request
// there; the game used to note one and wait on for ever.
TEST_F(GameSignalsTest, SigtermEndsAStartThatWaitsForever) {
    TempDir scratch;
    // The display's first connection, made as video starts: the game waits for the server's reply.
    {
        SCOPED_TRACE("a display that never answers");
        SilentDisplay display;
        ASSERT_FALSE(display.Display().empty());
        GameCopy stuck;
        ASSERT_TRUE(stuck.Ready()) << stuck.Error();
        ASSERT_TRUE(stuck.Start({"-WINDOWED"}, {"DISPLAY=" + display.Display(), "WAYLAND_DISPLAY"}));
        ASSERT_TRUE(display.WaitForClient(120)) << "the game never connected to the display";
        ASSERT_EQ(kill(stuck.Pid(), SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(stuck.WaitForExit(30, &status)) << "the start went on waiting after SIGTERM";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << Ended(status);
    }
    // fontconfig's configuration, read on a thread beside the window while it is made, which
    // the loading text waits for: a FIFO that no one writes.
    {
        SCOPED_TRACE("a font configuration that never comes");
        const std::string fifo = scratch.File("fonts.conf");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_TRUE(game.Start({"-WINDOWED"}, {"FONTCONFIG_FILE=" + fifo}));
        // A writer can open the FIFO once its reader waits in its open.
        int writer = -1;
        ASSERT_TRUE(WaitWhileRunning(game, 120, [&] {
            writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        })) << "fontconfig never opened its configuration";
        ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
        int status = 0;
        const bool ended = game.WaitForExit(30, &status);
        ::close(writer);
        ASSERT_TRUE(ended) << "the start went on waiting after SIGTERM";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << Ended(status);
    }
}

}  // namespace
