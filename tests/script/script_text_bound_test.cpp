// Script strings stop at the longest a script string may be, wherever their text comes from: an
// expansion that doubles a string, a literal, a native's result, a saved variable. The text is
// cut, one line says so, and the script goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/byte_io.h"
#include "script/script.h"
#include "script/script_native.h"
#include "script/script_text.h"
#include "script_fixture.h"
#include "support/heap_meter.h"

namespace {

size_t CountOf(const std::vector<std::string>& lines, const std::string& text) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

const CScriptVar* VarOf(ScriptTest& t, const char* upper_name) {
    CScript* script = t.engine->FindScript(t.owner->i_script);
    return script ? script->GetVar(script->FindVar(upper_name)) : nullptr;
}

constexpr const char* kExpansionCut = "was cut at 65535 characters, the longest a script string may be.";
constexpr const char* kValueCut = "A script string was cut to 65535 characters, the longest a script string may be.";

}  // namespace

// The attack: a string that doubles itself by expansion in a loop. It stops at the bound, the
// loop runs to its end and the lines after it run; the cut is written once, not at every pass.
TEST(ScriptTextBound, StringDoublingItselfStopsAtTheBound) {
    ScriptTest t;
    t.Load("void Main()\n{\nstring s = \"ab\";\nint n = 0;\ntop:\ns = StringExpand(\"$s$$s$\");\nn += 1;\n"
           "if (n < 20)\n{\ngoto top;\n}\nLogMsg(\"done $n$\");\n}\n");
    t.Step();
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"done 20"});
    const CScriptVar* s = VarOf(t, "S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ScriptTextLength(s->GetText()), kScriptMaxTextUnits);
    EXPECT_EQ(std::u16string(s->GetText(), 4), u"abab");
    EXPECT_EQ(CountOf(t.Errors(), kExpansionCut), 1u) << ::testing::PrintToString(t.Errors());
}

// Every other way a string is made keeps to the same bound.
TEST(ScriptTextBound, EverySourceOfTextIsCutToTheBound) {
    ScriptTest t;
    const std::string over(kScriptMaxTextUnits + 100, 'x');

    // A literal longer than the bound, and two strings of the bound's length expanded together.
    t.Load("void Main()\n{\nstring s = \"" + over + "\";\nstring u = StringExpand(\"$s$$s$\");\nLogMsg(\"after\");\n}\n");
    t.Step();
    for (const char* name : {"S", "U"}) {
        const CScriptVar* v = VarOf(t, name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(ScriptTextLength(v->GetText()), kScriptMaxTextUnits) << name;
    }
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"after"});
    EXPECT_EQ(CountOf(t.Errors(), kValueCut), 1u);
    EXPECT_EQ(CountOf(t.Errors(), kExpansionCut), 1u);

    // A native's result.
    CScriptPassVars pv;
    const std::u16string wide(kScriptMaxTextUnits + 1, u'y');
    SetTextResult(&pv, wide.c_str());
    EXPECT_EQ(ScriptTextLength(pv.var_return.GetText()), kScriptMaxTextUnits);

    // A cut never parts a surrogate pair: the pair that would straddle the bound goes whole.
    std::u16string paired(kScriptMaxTextUnits - 1, u'a');
    paired += u"\U0001F33F";
    SetTextResult(&pv, paired.c_str());
    EXPECT_EQ(ScriptTextLength(pv.var_return.GetText()), kScriptMaxTextUnits - 1);
}

// A saved string longer than the bound (a file of an older game, or a made one) loads cut, with
// a line naming the variable; the other variables load as usual.
TEST(ScriptTextBound, SavedStringLongerThanTheBoundLoadsCut) {
    ScriptTest t;
    CScript* script = t.engine->GetScript(t.engine->NewScript());
    ASSERT_NE(script, nullptr);
    platform::ByteWriter file;
    auto header = [&](uint32_t type, const char* name) {
        file.U32(type);
        char field[32] = {};
        std::snprintf(field, sizeof field, "%s", name);
        file.Write(field, sizeof field);
    };
    header(3, "ST_LONG");
    const uint32_t units = kScriptMaxTextUnits + 10;
    file.U32(units + 1);
    for (uint32_t k = 0; k <= units; ++k) file.U16(k < units ? u'z' : 0);
    header(1, "I_AFTER");
    file.U32(42);
    file.U32(1000);
    t.log.dir().Write("vars.bin", std::string(file.bytes.begin(), file.bytes.end()));

    FILE* f = std::fopen(t.log.dir().File("vars.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(script->LoadVars(f));
    std::fclose(f);
    const CScriptVar* text = script->GetVar(script->FindVar("ST_LONG"));
    const CScriptVar* after = script->GetVar(script->FindVar("I_AFTER"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(ScriptTextLength(text->GetText()), kScriptMaxTextUnits);
    EXPECT_EQ(after->GetInt(), 42);
    EXPECT_EQ(t.Errors(), std::vector<std::string>{"Variable file: the string ST_LONG is cut to 65535 characters, "
                                                   "the longest a script string may be."});
}

// An expansion whose result would pass the bound stops building there: twenty thousand tokens
// of a thousand characters each would make twenty million, and the memory it takes stays that
// of a string at the bound, not that of the whole result cut afterwards.
TEST(ScriptTextBound, AnExpansionStopsBuildingAtTheBound) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "the heap meter needs the sanitized build";
    ScriptTest t;
    std::string tokens;
    for (int k = 0; k < 20000; ++k) tokens += "$s$";
    t.Load("void Main()\n{\nstring s = \"" + std::string(1000, 'x') + "\";\nstring u = StringExpand(\"" + tokens +
           "\");\nLogMsg(\"after\");\n}\n");
    size_t peak = 0;
    {
        HeapMeter meter;
        t.Step();
        peak = meter.PeakBytes();
    }
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"after"});
    const CScriptVar* u = VarOf(t, "U");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(ScriptTextLength(u->GetText()), kScriptMaxTextUnits);
    EXPECT_EQ(CountOf(t.Errors(), kExpansionCut), 1u);
    // The result and the buffer it is built in, each at the bound (128 KiB), with room to spare.
    EXPECT_LT(peak, size_t(1) << 20);
}
