// libFuzzer target: any byte string as a text file, read line by line and field by field in
// whichever encoding its first byte selects, the way the data files are read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_log_sink.h"
#include "shell/text_parse.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    FuzzLogSinkTick();
    FuzzWriteScratchFile("input.txt", data, size);
    CTextParse parse;
    std::snprintf(parse.st_dir, sizeof parse.st_dir, "%s", LogDirectory().c_str());
    if (!parse.Open("input.txt")) return 0;
    // Every line, then a second pass after the rewind: the reader must come back to the start.
    for (int pass = 0; pass < 2; ++pass) {
        size_t lines = 0;
        if (parse.b_unicode) {
            const char16_t* line = nullptr;
            while (parse.GetLineW(&line)) {
                if (!line) std::abort();
                ++lines;
            }
        } else {
            const char* line = nullptr;
            while (parse.GetLine(&line)) {
                if (!line || std::strlen(line) > size) std::abort();
                for (int32_t n = 1; n <= 4; ++n) {
                    const char* field = parse.GetField(n);
                    if (field && std::strlen(field) > size) std::abort();
                    std::string copy;
                    GetField(line, n, '|', copy);
                }
                ++lines;
            }
        }
        if (lines > size + 1) std::abort();
    }
    return 0;
}
