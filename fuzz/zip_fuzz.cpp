// libFuzzer target for the archive reader: any bytes as "data\resource.dat", every member listed,
// looked up and loaded. Not part of the CMake build or CI; build and run by hand:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc -I/usr/include/minizip \
//     fuzz/zip_fuzz.cpp src/shell/zip_archive.cpp src/platform/paths.cpp fuzz/fuzz_log_stub.cpp \
//     -lminizip -lz -o /tmp/zip_fuzz && /tmp/zip_fuzz -max_total_time=60
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/zip_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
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
