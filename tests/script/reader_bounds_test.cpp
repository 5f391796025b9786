// The script readers hold heap in proportion to their file: a script file parsed into its
// program, and the variable file, fed the inputs their fuzzers found hardest.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/script.h"
#include "script/script_engine.h"
#include "support/log_capture.h"
#include "support/worst_input.h"

namespace {

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// The fuzzer's input is the script's UTF-16 units; the file on disk carries the mark first.
TEST(ReaderBounds, ScriptFileParsedIntoItsProgram) {
    LogCapture log;
    ExpectHeapWithinInputBound("script_parse", 64, 512 * 1024, [&](const std::vector<uint8_t>& bytes) {
        log.dir().Write("worst.c", "\xFF\xFE" + AsString(bytes));
        CScriptEngine engine;
        const int slot = engine.NewScript();
        engine.LoadScript(log.dir().File("worst.c").c_str(), slot);
    });
}

TEST(ReaderBounds, VariableFileIntoAScript) {
    LogCapture log;
    ExpectHeapWithinInputBound("vars", 16, 64 * 1024, [&](const std::vector<uint8_t>& bytes) {
        log.dir().Write("worst.var", AsString(bytes));
        CScriptEngine engine;
        CScript* script = engine.GetScript(engine.NewScript());
        ASSERT_NE(script, nullptr);
        FILE* f = std::fopen(log.dir().File("worst.var").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        script->LoadVars(f);
        std::fclose(f);
    });
}
