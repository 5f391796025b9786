#include "platform/address_space.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {
namespace {

// Measured with the heap kept to two arenas: the start menu maps 433 MiB besides the threads'
// stacks; a season's play adds the lawns' data, the driver's compiled shaders and the heap's
// growth, and the floor leaves room for those.
constexpr uint64_t kFloorBytes = uint64_t(640) << 20;
// Mesa's software renderer starts a rasteriser thread and a shader compiler thread for each CPU,
// and OpenMP (in the MIDI synthesiser the sound library brings) a worker for each CPU but one.
constexpr uint64_t kThreadsPerCpu = 3;
// The main arena and one more: the threads that allocate share it, and its reservation is
// 64 MiB of address space instead of 64 MiB a thread.
constexpr int kArenasUnderALimit = 2;

uint64_t CpusToRunOn() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? uint64_t(count) : 1;
}

uint64_t ThreadStackBytes() {
    size_t size = 8u << 20;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

}  // namespace

AddressSpaceFit MeasureAddressSpace() {
    AddressSpaceFit fit;
    fit.need_bytes = kFloorBytes + kThreadsPerCpu * CpusToRunOn() * ThreadStackBytes();
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return fit;
    fit.limited = true;
    fit.limit_bytes = limit.rlim_cur;
    return fit;
}

AddressSpaceFit FitHeapToAddressSpace() {
    const AddressSpaceFit fit = MeasureAddressSpace();
#if defined(__GLIBC__)
    if (fit.limited) mallopt(M_ARENA_MAX, kArenasUnderALimit);
#endif
    return fit;
}

}  // namespace platform
