// libFuzzer target for the archive reader: any bytes as "data\resource.dat", every member listed,
// looked up and loaded.
// Built as fuzz_zip by fuzz/CMakeLists.txt (clang, -DPELLOVAR_FUZZ=ON); not part of CI.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_log_sink.h"
#include "shell/zip_archive.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    static const std::string path = [] {
        // In memory where possible; removed at the end (the name outlives every static string).
        static char name[256];
        std::snprintf(name, sizeof name, "%s/zip_fuzz_XXXXXX", FuzzScratchRoot().c_str());
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        std::atexit([] { std::remove(name); });
        return std::string(name);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    CZipArchive archive;
    if (!archive.Open(path.c_str())) return 0;
    for (const std::string& name : archive.ListMembers()) {
        if (!archive.FileExists(name.c_str())) continue;
        std::vector<uint8_t> bytes;
        archive.LoadFile(name.c_str(), bytes);
        uint8_t small[16];
        uint8_t* buffer = small;
        uint32_t length = 0;
        archive.LoadFile(name.c_str(), &buffer, sizeof small, &length);
        if (length > sizeof small) std::abort();
    }
    archive.FileExists("script\\init.c");
    return 0;
}
