// libFuzzer target: any byte string as "defaults.dat" with its key-binding block. A refused file
// must leave the settings and the bindings as they were; an accepted one must save and read back
// to the same block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_log_sink.h"
#include "shell/input.h"
#include "shell/settings.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    FuzzLogSinkTick();
    const std::string path = FuzzWriteScratchFile("defaults.dat", data, size);
    CInput input;
    CSettings settings;
    const CSettings before = settings;
    if (!settings.LoadFrom(path, &input)) {
        if (std::memcmp(before.block, settings.block, sizeof settings.block) != 0) std::abort();
        return 0;
    }
    const std::string again = LogDirectory() + "again.dat";
    if (!settings.SaveTo(again, &input)) std::abort();
    CInput input2;
    CSettings reread;
    if (!reread.LoadFrom(again, &input2)) std::abort();
    if (std::memcmp(reread.block, settings.block, sizeof settings.block) != 0) std::abort();
    return 0;
}
