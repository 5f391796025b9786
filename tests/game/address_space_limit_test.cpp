// A start under an address-space limit (ulimit -v): below what the game needs it ends at once
// with one line, before the GL driver, which crashed or hung there, is even loaded; at what it
// needs it plays.
//
// The sanitizers cannot run under such a limit (their shadow memory alone is terabytes of
// address space), so the refusal is shown in a child process of the test, which sets the
// limit after its sanitizer has started and then starts the game as main() does; the play
// at the limit needs a build without them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/game_main.h"
#include "platform/address_space.h"
#include "shell/log.h"
#include "support/game_copy.h"
#include "support/game_process.h"
#include "support/heap_meter.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kRefusal = "of address space here, and its limit (ulimit -v) is ";

// The game started as main() starts it, in a child process under the limit; its exit status,
// or -1 when it did not end in time (or was killed).
int StartUnderLimit(uint64_t limit_bytes, const TempDir& dir) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) std::_Exit(100);
        SetLogDirectory(dir.path());
        const rlimit limit{rlim_t(limit_bytes), rlim_t(limit_bytes)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(101);
        std::_Exit(GameMain("-WINDOWED"));
    }
    if (child < 0) return -1;
    int status = 0;
    if (!WaitForExit(child, 60, &status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AddressSpaceLimit, ALimitBelowTheNeedEndsTheStartAtOnceWithOneLine) {
    const uint64_t need = platform::MeasureAddressSpace().need_bytes;
    // The two limits that crashed and hung the start in the GL driver, and the last refused.
    for (const uint64_t limit : {uint64_t(400000) << 10, uint64_t(700000) << 10, need - 1}) {
        SCOPED_TRACE("a limit of " + std::to_string(limit >> 10) + " KiB");
        TempDir dir;
        EXPECT_EQ(StartUnderLimit(limit, dir), 1);
        const std::string errors = dir.Read("errors.txt");
        EXPECT_NE(errors.find("The game needs " + std::to_string(need >> 20) + " MB " + kRefusal +
                              std::to_string(limit >> 20) + " MB; it cannot start."),
                  std::string::npos)
            << errors;
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "more than one line:\n" << errors;
        EXPECT_TRUE(dir.Read("defaults.dat").empty()) << "a start that never began wrote its settings";
    }
}

TEST(AddressSpaceLimit, TheGamePlaysUnderALimitOfItsNeed) {
#if defined(PELLOVAR_HEAP_METER)
    GTEST_SKIP() << "the sanitizers cannot run under an address-space limit; a build without them runs this";
#endif
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    const uint64_t need = platform::MeasureAddressSpace().need_bytes;
    rlimit before{};
    getrlimit(RLIMIT_AS, &before);
    const rlimit limit{rlim_t(need), before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const bool started = game.Start({"-WINDOWED", "-DEBUG"});
    setrlimit(RLIMIT_AS, &before);
    ASSERT_TRUE(started);
    // The start menu over its lawn, as the bundled start script shows it.
    EXPECT_TRUE(game.WaitFor("debug.txt", ":The start menu.\r\n", 120)) << game.Read("errors.txt");
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(game.WaitForExit(60, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(game.Read("errors.txt"), "");
}

}  // namespace
