// libFuzzer target for the script parser and the variable-file reader: the input is taken as
// UTF-16 little-endian script text (split at line feeds, cut like a loaded file) and, whole,
// as a variable file. Nothing is run: the language keeps unbounded goto loops.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_log_sink.h"
#include "script/script_engine.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    static bool initialised = false;
    if (!initialised) {
        FuzzLogSinkInit();
        initialised = true;
    }
    FuzzLogSinkTick();
    CScriptEngine engine;
    std::vector<std::u16string> lines(1);
    for (size_t k = 0; k + 1 < size; k += 2) {
        const char16_t unit = char16_t(data[k] | data[k + 1] << 8);
        if (unit == u'\n') {
            if (!lines.back().empty()) lines.back().pop_back();  // the unit before the line feed
            lines.emplace_back();
        } else {
            lines.back().push_back(unit == u'\t' ? u' ' : unit);
        }
    }
    const int slot = engine.NewScript();
    engine.ParseLines(lines, "fuzz.c", slot);

    // The variable file from memory: a temporary file on disk costs more than the parse.
    static uint8_t empty = 0;
    if (FILE* f = fmemopen(size ? const_cast<uint8_t*>(data) : &empty, size ? size : 1, "rb")) {
        if (!size) std::fgetc(f);
        engine.LoadScriptVars(slot, f);
        std::fclose(f);
    }
    return 0;
}
