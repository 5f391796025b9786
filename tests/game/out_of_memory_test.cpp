// Memory running out ends the game in order: a failed allocation writes its line in errors.txt,
// saves the settings and ends with a failure status without running the global destructors, in
// a process of its own here. Without the
// sanitizers a real allocation fails under an address-space limit; with them (their allocator
// reports a failure itself and cannot run under such a limit) the handler is called as a failed
// allocation calls it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "game/out_of_memory.h"
#include "shell/log.h"
#include "support/heap_meter.h"
#include "support/temp_dir.h"

namespace {

[[noreturn]] void FailAnAllocation() {
#if defined(PELLOVAR_HEAP_METER)
    std::new_handler handler = std::get_new_handler();
    if (handler) handler();
#else
    const rlimit limit{size_t(1) << 30, size_t(1) << 30};
    setrlimit(RLIMIT_AS, &limit);
    volatile char* taken = new char[size_t(2) << 30];
    taken[0] = 1;
#endif
    std::_Exit(0);  // the handler did not end the process
}

// What a global destructor run at that end would come to: on a full heap it could not be
// relied on, so its running here is told by a status of its own.
constexpr int kExitHandlersRan = 42;

}  // namespace

TEST(OutOfMemory, AFailedAllocationLogsSavesTheSettingsAndEndsWithAFailure) {
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) std::_Exit(100);
        SetLogDirectory(dir.path());
        // The end runs no exit handler, and so no destructor of a global object either.
        std::atexit([] { std::_Exit(kExitHandlersRan); });
        InstallOutOfMemoryHandler();
        FailAnAllocation();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), kOutOfMemoryExitStatus);
    EXPECT_NE(dir.Read("errors.txt").find("The game ran out of memory; it saves its settings and ends."),
              std::string::npos)
        << dir.Read("errors.txt");
    EXPECT_FALSE(dir.Read("defaults.dat").empty());
}
