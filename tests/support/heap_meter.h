#pragma once
// Measures how much heap a piece of code needs: the peak of the bytes held above what was held
// when the meter started. Every allocation of the process counts (malloc, realloc, new), seen
// through the address sanitizer's allocation hooks, so the meter works only in sanitized builds
// (the test build and the fuzz build); elsewhere Available() is false.
// Header only: the fuzz targets use it too.
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define PELLOVAR_HEAP_METER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLOVAR_HEAP_METER 1
#endif
#endif

#if defined(PELLOVAR_HEAP_METER)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace heap_meter_detail {
inline std::atomic<int> g_active{0};
inline std::atomic<int64_t> g_live{0};
inline std::atomic<int64_t> g_peak{0};

#if defined(PELLOVAR_HEAP_METER)
inline void OnMalloc(const volatile void*, size_t size) {
    if (g_active.load(std::memory_order_relaxed) == 0) return;
    const int64_t live = g_live.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

// Runs before the block is released, while its size can still be asked for.
inline void OnFree(const volatile void* p) {
    if (!p || g_active.load(std::memory_order_relaxed) == 0) return;
    g_live.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

inline bool Install() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}
#else
inline bool Install() { return false; }
#endif
}  // namespace heap_meter_detail

class HeapMeter {
public:
    HeapMeter() {
        heap_meter_detail::Install();
        heap_meter_detail::g_live = 0;
        heap_meter_detail::g_peak = 0;
        ++heap_meter_detail::g_active;
    }
    ~HeapMeter() { --heap_meter_detail::g_active; }
    HeapMeter(const HeapMeter&) = delete;
    HeapMeter& operator=(const HeapMeter&) = delete;

    static bool Available() { return heap_meter_detail::Install(); }
    // The most bytes held at once above the start since the meter started.
    size_t PeakBytes() const { return size_t(heap_meter_detail::g_peak.load()); }
};
