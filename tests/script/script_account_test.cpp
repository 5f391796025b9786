// The account of what scripts make and write: each row bounded, with one line when the bound
// is met; the lines a script line writes charged and, when one error repeats in a step, held
// back and counted; the variables of all scripts together bounded before they are made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "script/script_native.h"
#include "script_fixture.h"

using Lines = std::vector<std::string>;

namespace {

// Fails as a native whose parameter is refused does: one error line.
void func_TestFail(CScriptPassVars*) { LogError("TestFail> first parm -5 is invalid."); }

size_t Count(const Lines& lines, const std::string& text) {
    return size_t(std::count(lines.begin(), lines.end(), text));
}

// Main calls TestFail `times` times without waiting, then says so.
std::string FailingLoop(int times) {
    return "void Main()\n{\nint n = 0;\ntop:\nTestFail();\nn += 1;\nif (n < " + std::to_string(times) +
           ")\n{\ngoto top;\n}\nLogMsg(\"done\");\n}\n";
}

}  // namespace

// One script line that writes the same error again and again in a step writes it ten times,
// each with the line that names it; at the next step one line says how many more there were,
// and the step after that writes it ten times again.
TEST(ScriptAccount, TheSameErrorFromOneScriptLineIsWrittenTenTimesAStepThenCounted) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::Unbounded();
    RegisterNative(t.engine->GetScript(0), "TestFail", func_TestFail, {}, VAR_NONE);
    t.Load("void Main()\n{\nagain:\nint n = 0;\ntop:\nTestFail();\nn += 1;\nif (n < 1000)\n{\ngoto top;\n}\n"
           "LogMsg(\"done\");\nWait(0);\ngoto again;\n}\n");
    const std::string error = "TestFail> first parm -5 is invalid.";
    const std::string place = "(File: " + t.log.dir().File("script1.c") + " - Line 6)";
    const std::string counted =
        place + " wrote \"" + error + "\" 990 more times in one step; those lines were not written.";
    t.Step();
    EXPECT_EQ(t.Messages(), Lines{"done"});
    EXPECT_EQ(Count(t.Errors(), error), 10u);
    EXPECT_EQ(Count(t.log.places, place), 10u);
    EXPECT_EQ(Count(t.Errors(), counted), 0u);
    t.ClearLog();
    t.Step();
    EXPECT_EQ(Count(t.Errors(), counted), 1u);
    EXPECT_EQ(Count(t.Errors(), error), 10u);
    EXPECT_EQ(t.Errors().size() + t.log.places.size(), 21u);
}

// Every line written for a script costs it what writing it costs, the line that names its place
// too, and one held back still costs its formatting: a loop of failing calls meets its budget as
// a loop of statements does.
TEST(ScriptAccount, TheLinesAScriptLineWritesAreChargedToIt) {
    {
        ScriptTest t;
        t.engine->budget = ScriptBudget::Unbounded();
        RegisterNative(t.engine->GetScript(0), "TestFail", func_TestFail, {}, VAR_NONE);
        t.Load(FailingLoop(20));
        t.Step();
        ASSERT_EQ(t.Errors().size(), 10u + 1u);  // and the owner's lookup of ONCREATE, which is no script line's
        const CScript* script = t.engine->GetScript(t.owner->i_script);
        const auto cost = [](const std::string& line) {
            return kScriptOpsPerLogLine + int64_t(2 * line.size()) / kScriptBytesPerOp;
        };
        const int64_t written = 10 * (cost(t.Errors()[1]) + cost(t.log.places[0]));
        const int64_t held_back = 10 * kScriptOpsPerLogLine / 10;
        // The message, and its text copied into the call.
        const int64_t message = cost("done") + int64_t(4 * sizeof(char16_t)) / kScriptBytesPerOp;
        EXPECT_EQ(script->i_paid_work - script->i_paid_work_at_step, written + held_back + message);
    }
    {
        ScriptTest u;
        u.engine->budget = ScriptBudget::OfOneScript(100000);
        RegisterNative(u.engine->GetScript(0), "TestFail", func_TestFail, {}, VAR_NONE);
        u.Load(FailingLoop(1000));
        int steps = 0;
        while (u.Messages().empty() && steps < 50) {
            u.Step();
            ++steps;
        }
        EXPECT_EQ(u.Messages(), Lines{"done"});
        EXPECT_GE(steps, 3);  // some 250,000 ops of lines
    }
}

// The variables of all scripts together are bounded: a load whose variables would pass the
// bound is refused whole, with one line, and takes none; the scripts that share a parse take
// their copies whole before any is made, and a slot freed takes its variables back.
TEST(ScriptAccount, TheVariablesOfAllScriptsAreBoundedBeforeTheyAreMade) {
    ScriptTest t;
    t.engine->account.MutableTerms(ScriptRow::Variables).bound = 1000;
    std::string text = "void Main()\n{\n";
    for (int k = 0; k < 450; ++k) text += "int v" + std::to_string(k) + " = 1;\n";
    text += "}\n";
    const std::string path = t.WriteScript("twenty.c", text);
    const int64_t base = t.engine->account.Held(ScriptRow::Variables);  // script 0's
    CScriptOwner a(t.engine.get(), 1), b(t.engine.get(), 2), c(t.engine.get(), 3);
    ASSERT_TRUE(a.Load(path.c_str()));  // parsed: 451 with its id
    ASSERT_TRUE(b.Load(path.c_str()));  // the parse shared: 450 copied
    EXPECT_EQ(t.engine->account.Held(ScriptRow::Variables), base + 902);
    EXPECT_TRUE(t.Errors().empty()) << t.Errors()[0];
    EXPECT_FALSE(c.Load(path.c_str()));  // its id fits, its 450 copies do not
    EXPECT_EQ(t.engine->account.Held(ScriptRow::Variables), base + 902);
    EXPECT_EQ(t.Errors(), Lines{"The game holds 1000 script variables, the most it may; new script variables are "
                                "refused until some are gone."});
    // A parse that runs out half way is refused too, and keeps nothing.
    const std::string other = t.WriteScript("other.c", text);
    CScriptOwner d(t.engine.get(), 4);
    EXPECT_FALSE(d.Load(other.c_str()));
    EXPECT_EQ(t.engine->account.Held(ScriptRow::Variables), base + 902);
    EXPECT_EQ(t.Errors().size(), 1u) << ::testing::PrintToString(t.Errors());
    a.Kill();
    EXPECT_EQ(t.engine->account.Held(ScriptRow::Variables), base + 451);
    EXPECT_TRUE(c.Load(path.c_str()));
}

// A new script takes a freed slot, the last freed first, and the table grows only when none is
// free; the scripts held are bounded, with one line.
TEST(ScriptAccount, ScriptSlotsAreTakenFromTheFreedAndBounded) {
    ScriptTest t;
    const int64_t base = t.engine->account.Held(ScriptRow::Scripts);
    std::vector<int> slots;
    for (int k = 0; k < 5; ++k) slots.push_back(t.engine->NewScript());
    EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 5}));
    t.engine->KillScript(2);
    t.engine->KillScript(4);
    EXPECT_EQ(t.engine->NewScript(), 4);
    EXPECT_EQ(t.engine->NewScript(), 2);
    EXPECT_EQ(t.engine->NewScript(), 6);
    EXPECT_EQ(t.engine->v_scripts.size(), 7u);
    EXPECT_EQ(t.engine->account.Held(ScriptRow::Scripts), base + 6);
    t.engine->account.MutableTerms(ScriptRow::Scripts).bound = base + 8;
    EXPECT_EQ(t.engine->NewScript(), 7);
    EXPECT_EQ(t.engine->NewScript(), 8);
    EXPECT_EQ(t.engine->NewScript(), -1);
    EXPECT_EQ(t.engine->NewScript(), -1);
    EXPECT_EQ(t.Errors(), Lines{"The game holds " + std::to_string(base + 8) +
                                " scripts, the most it may; new scripts are refused until some are gone."});
    t.engine->KillScript(3);
    EXPECT_EQ(t.engine->NewScript(), 3);
}
