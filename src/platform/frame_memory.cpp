#include "platform/frame_memory.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepFrameMemoryInHeap() {
#if defined(__GLIBC__)
    // Setting either one ends glibc's adaptive thresholds, so both are given.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

}  // namespace platform
