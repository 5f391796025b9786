#pragma once
// The readers log every refused input. Under a fuzzer that is millions of lines, so the log
// goes to a private directory whose error log is emptied now and then. The directory lives in
// memory (/dev/shm) where there is one: on a disk file system every truncating open of an input
// or a log file waits for the disk, and a target that writes its input to a file then runs at a
// few hundred executions a second instead of thousands.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/log.h"

inline std::string FuzzScratchRoot() {
    struct stat st {};
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) return "/dev/shm";
    return "/tmp";
}

inline std::string& FuzzScratchDir() {
    static std::string dir;
    return dir;
}

// The directory goes when the fuzzer ends normally; after a crash it stays for a look.
inline void FuzzLogSinkInit() {
    std::string pattern = FuzzScratchRoot() + "/pellovar_fuzz_XXXXXX";
    if (const char* dir = mkdtemp(pattern.data())) {
        FuzzScratchDir() = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzScratchDir(), ignored);
        });
    }
    SetLogDirectory((FuzzScratchDir().empty() ? std::string("/tmp") : FuzzScratchDir()) + "/");
}

inline void FuzzLogSinkTick() {
    static unsigned runs = 0;
    if (++runs % 4096 == 0) {
        FILE* f = std::fopen((LogDirectory() + "errors.txt").c_str(), "wb");
        if (f) std::fclose(f);
    }
}

// Writes an input to a file of the scratch directory, for readers that take a path.
inline std::string FuzzWriteScratchFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = LogDirectory() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}
