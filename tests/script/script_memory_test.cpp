// The memory a parsed script holds for each of its lines: a script of a million one-line
// statements took close to a gigabyte when every op kept room for nine arguments and a target.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/script_engine.h"
#include "support/heap_meter.h"
#include "support/log_capture.h"

TEST(ScriptMemory, OneLineStatementsTakeAFewHundredBytesEach) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "needs the sanitized build's allocation hooks";
    LogCapture log;
    CScriptEngine engine;
    constexpr size_t kLines = 50000;
    const struct {
        const char* what;
        const char16_t* line;
    } cases[] = {{"i += 1;", u"i += 1;"}, {"LogMsg of a word", u"LogMsg(\"word\");"}, {"if", u"if (i < 3)"}};
    for (const auto& c : cases) {
        std::vector<std::u16string> lines = {u"void Main()", u"{", u"int i = 0;"};
        lines.insert(lines.end(), kLines, c.line);
        lines.emplace_back(u"}");
        const int slot = engine.NewScript();
        size_t parsed = 0, decoded = 0;
        {
            HeapMeter heap;
            engine.ParseLines(lines, "many.c", slot);
            parsed = heap.PeakBytes();
            CScriptFunction* main = engine.FindScript(slot)->GetFunction(0);
            ASSERT_NE(main, nullptr);
            ASSERT_EQ(main->v_ops.size(), kLines + 1) << c.what;
            std::vector<CScriptStep> steps;
            BuildScriptSteps(main->v_ops, steps, engine.FindScript(slot));
            decoded = heap.PeakBytes();
        }
        engine.KillScript(slot);
        std::printf("%s: %zu bytes a line parsed, %zu once decoded to run\n", c.what, parsed / kLines,
                    decoded / kLines);
        EXPECT_LE(decoded / kLines, 300u) << c.what;
    }
    EXPECT_TRUE(log.errors.empty());
}
