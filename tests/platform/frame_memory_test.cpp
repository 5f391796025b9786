// The heap keeps what a frame's drawing frees, so the next frame reuses its pages instead of
// faulting fresh ones in. Allocator settings are the process's own: the check runs in a child.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/frame_memory.h"

// (<cstdlib> above defines __GLIBC__.) The address sanitizer's allocator, not glibc's, serves a sanitized build.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define PELLOVAR_GLIBC_HEAP 1
#include <malloc.h>
#endif

#if PELLOVAR_GLIBC_HEAP
namespace {

// A frame's worth of scene blocks, as the software renderer makes and frees them.
void DrawOneFrame() {
    constexpr size_t kBlock = 64 * 1024;
    std::vector<void*> blocks;
    for (int k = 0; k < 128; ++k) {
        void* block = std::malloc(kBlock);
        if (block) std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// In a child: glibc's default thresholds, then `keep` or not, then the page faults of a second
// frame (the first grows the heap) as the exit status, capped.
int SecondFrameFaults(bool keep) {
    const pid_t child = fork();
    if (child == 0) {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        if (keep) platform::KeepFrameMemoryInHeap();
        DrawOneFrame();
        const long before = MinorFaults();
        DrawOneFrame();
        const long faults = MinorFaults() - before;
        _exit(faults > 250 ? 250 : int(faults));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace
#endif

TEST(FrameMemory, ASecondFrameReusesThePagesTheFirstFreed) {
#if !PELLOVAR_GLIBC_HEAP
    GTEST_SKIP() << "glibc's allocator does not serve this build";
#else
    // 8 MiB of blocks are 2048 pages: trimmed, the second frame faults them all in again.
    EXPECT_GE(SecondFrameFaults(false), 250);
    EXPECT_LT(SecondFrameFaults(true), 50);
#endif
}
