#pragma once
// The readers log every refused input. Under a fuzzer that is millions of lines, so the log
// goes to a private directory whose error log is emptied now and then.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/log.h"

inline void FuzzLogSinkInit() {
    char pattern[] = "/tmp/pellovar_fuzz_XXXXXX";
    const char* dir = mkdtemp(pattern);
    SetLogDirectory(std::string(dir ? dir : "/tmp") + "/");
}

inline void FuzzLogSinkTick() {
    static unsigned runs = 0;
    if (++runs % 4096 == 0) {
        FILE* f = std::fopen((LogDirectory() + "errors.txt").c_str(), "wb");
        if (f) std::fclose(f);
    }
}
