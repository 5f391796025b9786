#pragma once
// The address space the process may take (ulimit -v), which every mapping counts against:
// the heap, each thread's stack, the libraries, and the reservations the heap makes ahead.
//
// Unlimited, nothing changes. Under a limit, glibc's heap would reserve 64 MiB of address space
// for each thread that allocates (about three threads for each CPU with Mesa's software
// renderer: 3 GiB of the 3.7 GiB the game maps on 15 CPUs), and whatever asked after that
// reservation, often the GL driver deep in a call that cannot fail, would find the limit taken.
// So under a limit the heap keeps to two arenas, and a limit below what the game needs even
// then is refused before anything is started, instead of a crash or a hang in the driver.
#include <cstdint>

namespace platform {

struct AddressSpaceFit {
    bool limited = false;
    uint64_t limit_bytes = 0;
    // What the game needs: a floor for its own data, code and libraries, and the stacks of the
    // threads the GL driver and its libraries start for each CPU the process may run on.
    uint64_t need_bytes = 0;
    bool Enough() const { return !limited || limit_bytes >= need_bytes; }
};

// What the limit and the need are on this machine now.
AddressSpaceFit MeasureAddressSpace();

// Under a limit, keeps the heap to the arenas it fits (before the process starts its threads).
// The fit it found.
AddressSpaceFit FitHeapToAddressSpace();

}  // namespace platform
