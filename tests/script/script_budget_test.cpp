// The budget of ops of a script's step: a script that runs it out without waiting is stopped
// where it is, says so once, and goes on from there at its next step. Every run of the script
// in the step spends from it, and so does the work its calls do for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "script/script_native.h"
#include "script_fixture.h"

using Lines = std::vector<std::string>;

namespace {

constexpr int kBudget = 1000;

// Main counts to `to` in passes of three ops (+=, if, goto back), then logs the count.
std::string CountingMain(int to) {
    return "void Main()\n{\nint n = 0;\ntop:\nn += 1;\nif (n < " + std::to_string(to) +
           ")\n{\ngoto top;\n}\nLogMsg(\"done $n$\");\n}\n";
}

// The error lines about running out of ops (an owner also reports the functions a script
// lacks).
Lines OutOfOpsLines(const ScriptTest& t) {
    Lines lines;
    for (const std::string& line : t.Errors())
        if (line.find("ops without waiting") != std::string::npos) lines.push_back(line);
    return lines;
}

// Steps until the script has logged something, at most `limit` steps; the steps taken.
int StepUntilMessage(ScriptTest& t, int limit) {
    int steps = 0;
    while (t.Messages().empty() && steps < limit) {
        t.Step();
        ++steps;
    }
    return steps;
}

}  // namespace

TEST(ScriptOpBudget, AScriptThatRunsOutGoesOnWhereItStoppedAtItsNextStep) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(kBudget);
    t.Load(CountingMain(2000));  // 6000 ops
    t.Step();
    EXPECT_TRUE(t.Messages().empty());
    EXPECT_TRUE(t.owner->IsWaiting());
    ASSERT_EQ(OutOfOpsLines(t).size(), 1u);
    const std::string line = OutOfOpsLines(t)[0];
    const std::string path = t.engine->GetScript(t.owner->i_script)->st_path;
    EXPECT_NE(line.find(path), std::string::npos) << line;
    EXPECT_NE(line.find("MAIN"), std::string::npos) << line;

    EXPECT_EQ(StepUntilMessage(t, 20), 5);
    // Every pass ran once: none was lost or repeated across the stops.
    EXPECT_EQ(t.Messages(), Lines{"done 2000"});
    EXPECT_EQ(OutOfOpsLines(t).size(), 1u);
    // The line written was work too: the run ends at the step after.
    t.Step();
    EXPECT_FALSE(t.owner->IsWaiting());
}

TEST(ScriptOpBudget, TheDefaultBudgetLeavesTheLongLoopsOfSaneScriptsAlone) {
    ScriptTest t;
    t.Load(CountingMain(20000));  // 60000 ops
    t.Step();
    EXPECT_EQ(t.Messages(), Lines{"done 20000"});
    EXPECT_TRUE(OutOfOpsLines(t).empty());
}

TEST(ScriptOpBudget, ACalleeThatRunsOutGoesOnAndThenItsCaller) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(kBudget);
    t.Load("void Spin()\n{\nint n = 0;\ntop:\nn += 1;\nif (n < 1000)\n{\ngoto top;\n}\nLogMsg(\"spun $n$\");\n}\n"
           "void Main()\n{\nLogMsg(\"main before\");\nSpin();\nLogMsg(\"main after\");\n}\n");
    t.Step(10);
    EXPECT_EQ(t.Messages(), (Lines{"main before", "spun 1000", "main after"}));
    EXPECT_EQ(OutOfOpsLines(t).size(), 1u);
}

// A runaway says so when it first runs out, and again only after it has waited as asked since.
TEST(ScriptOpBudget, RunningOutIsLoggedOnceUntilTheScriptWaitsAgain) {
    {
        ScriptTest t;
        t.engine->budget = ScriptBudget::OfOneScript(kBudget);
        t.Load(CountingMain(10000000));  // runs away for ages
        t.Step(50);
        EXPECT_TRUE(t.Messages().empty());
        EXPECT_EQ(OutOfOpsLines(t).size(), 1u);
        EXPECT_TRUE(t.owner->IsWaiting());
    }
    {
        // Each cycle runs out of ops three times, then waits and logs.
        ScriptTest t;
        t.engine->budget = ScriptBudget::OfOneScript(kBudget);
        t.Load("void Main()\n{\ntop:\nint n = 0;\nspin:\nn += 1;\nif (n < 1000)\n{\ngoto spin;\n}\nWait(10);\n"
               "LogMsg(\"cycle\");\ngoto top;\n}\n");
        t.Step(40);
        const size_t cycles = t.Messages().size();
        EXPECT_GE(cycles, 5u);
        EXPECT_GE(OutOfOpsLines(t).size(), cycles);
        EXPECT_LE(OutOfOpsLines(t).size(), cycles + 1);  // the cycle under way has said so too
    }
}

// The calls a loop makes to functions of its own script spend from the loop's budget: a callee
// starts no budget of its own, so the loop still runs out.
TEST(ScriptOpBudget, CallsWithinTheScriptSpendTheOneBudget) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(kBudget);
    t.Load("void Tick()\n{\nint k = 0;\n}\n"
           "void Main()\n{\nint n = 0;\ntop:\nTick();\nn += 1;\nif (n < 100000)\n{\ngoto top;\n}\nLogMsg(\"done $n$\");\n}\n");
    t.Step();
    EXPECT_TRUE(t.Messages().empty());
    EXPECT_EQ(OutOfOpsLines(t).size(), 1u);
    EXPECT_TRUE(t.owner->IsWaiting());
}

namespace {

// The natives of the tests below: the test's own script slot for RunOther, and the calls seen.
int g_other_script = -1;
int g_calls = 0;

// Runs the other script's TICK, as natives that run script functions do.
void func_TestRunOther(CScriptPassVars*) {
    ++g_calls;
    g_script_engine_self->RunFunction(g_other_script, "TICK");
}
// Heavy work of its own: half the test's budget.
void func_TestHeavy(CScriptPassVars*) {
    ++g_calls;
    ScriptChargeWork(500);
}
// Takes a text, as DialogAdd does.
void func_TestTakeText(CScriptPassVars*) { ++g_calls; }

// Main calls `call` 100000 times without waiting, then logs.
std::string CallingMain(const std::string& call) {
    return "void Main()\n{\nint n = 0;\ntop:\n" + call + "\nn += 1;\nif (n < 100000)\n{\ngoto top;\n}\nLogMsg(\"done\");\n}\n";
}

}  // namespace

// A function that other scripts run again and again is run afresh each time, and each run ends
// before the budget is spent: the runs of one step still pay into one budget, so the step's
// ops are bounded as those of one long run are. The runs asked for once it is spent are owed,
// in order, and none is lost; a run stopped that way is no runaway and says nothing.
TEST(ScriptOpBudget, ManyShortRunsInOneStepSpendOneBudgetAndTheRestAreOwed) {
    ScriptTest t;
    constexpr int64_t kRun = 30 + kScriptOpsPerCall + kScriptOpsPerLogLine;  // a run's ops and its line
    t.engine->budget = ScriptBudget::OfOneScript(33 * kRun);
    t.Load("void Tick()\n{\nint n = 0;\ntop:\nn += 1;\nif (n < 10)\n{\ngoto top;\n}\nLogMsg(\"tick\");\n}\n"
           "void Main()\n{\n}\n");
    const int slot = t.owner->i_script;
    t.Step();
    t.ClearLog();
    // The budget holds about 33 runs.
    for (int k = 0; k < 60; ++k) t.engine->RunFunction(slot, "TICK");
    const size_t ran = t.Messages().size();
    EXPECT_GE(ran, 25u);
    EXPECT_LE(ran, 40u);
    EXPECT_TRUE(OutOfOpsLines(t).empty()) << ::testing::PrintToString(t.Errors());
    EXPECT_TRUE(t.owner->IsWaiting());
    // The next step goes on with them, a budget's worth at a time, until all 60 have run.
    t.Step();
    EXPECT_EQ(t.Messages().size(), 60u);
    EXPECT_FALSE(t.owner->IsWaiting());
    // A step with nothing owed runs them at once.
    t.Step();
    t.ClearLog();
    for (int k = 0; k < 10; ++k) t.engine->RunFunction(slot, "TICK");
    EXPECT_EQ(t.Messages().size(), 10u);
}

// Runs asked for while a script owes work wait their turn, up to a bound: past it a run is
// refused, with one line however many are.
TEST(ScriptOpBudget, RunsOwedPastTheirBoundAreRefusedWithOneLine) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(kBudget);
    t.Load(CountingMain(2000) + "void Tick()\n{\nLogMsg(\"tick\");\n}\n");
    t.Step();  // Main is stopped and owed
    const int slot = t.owner->i_script;
    const size_t bound = CScriptEngine::kMaxOwedRuns;
    for (size_t k = 0; k < bound + 5; ++k) t.engine->RunFunction(slot, "TICK");
    size_t refused = 0;
    for (const std::string& line : t.Errors()) refused += line.find("still owes") != std::string::npos;
    EXPECT_EQ(refused, 1u) << ::testing::PrintToString(t.Errors());
    t.Step(2 * int(bound));  // a tick's line is twice the budget
    ASSERT_FALSE(t.Messages().empty());
    EXPECT_EQ(t.Messages().front(), "done 2000");
    // Main's continuation takes one place: the other places are the ticks'.
    EXPECT_EQ(t.Messages().size(), 1 + bound - 1);
}

// A loop of calls that each do much work for the caller meets the caller's budget as a loop of
// statements does: the callee's ops in another script, and what a native charges, and the text
// its parameters copy, are all the caller's.
TEST(ScriptOpBudget, TheWorkOfACallIsTakenFromTheCallersBudget) {
    struct Case {
        const char* name;
        std::string call;
        int most_calls_in_a_step;
    };
    const std::string long_text(60000, 'x');  // 120000 bytes copied a call
    const Case cases[] = {
        {"another script's function", "TestRunOther();", 1000 / 30 + 1},
        {"a native's own work", "TestHeavy();", 2},
        {"a long text parameter", "TestTakeText(\"" + long_text + "\");", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptTest t;
        t.engine->budget = ScriptBudget::OfOneScript(kBudget);
        CScript* global = t.engine->GetScript(0);
        RegisterNative(global, "TestRunOther", func_TestRunOther, {}, VAR_NONE);
        RegisterNative(global, "TestHeavy", func_TestHeavy, {}, VAR_NONE);
        RegisterNative(global, "TestTakeText", func_TestTakeText, {VAR_WCHAR}, VAR_NONE);
        CScriptOwner other(t.engine.get(), 8);
        ASSERT_TRUE(other.Load(t.WriteScript("other.c", "void Tick()\n{\nint n = 0;\ntop:\nn += 1;\nif (n < 10)\n"
                                                        "{\ngoto top;\n}\n}\nvoid Main()\n{\n}\n")
                                   .c_str()));
        g_other_script = other.i_script;
        g_calls = 0;
        t.Load(CallingMain(c.call));
        t.Step();
        EXPECT_GE(g_calls, 1);
        EXPECT_LE(g_calls, c.most_calls_in_a_step);
        EXPECT_TRUE(t.owner->IsWaiting());
        EXPECT_EQ(OutOfOpsLines(t).size(), 1u) << ::testing::PrintToString(t.Errors());
        // It goes on where it stopped, a step's worth at a time.
        const int first_step = g_calls;
        t.Step();
        EXPECT_GT(g_calls, first_step);
        EXPECT_LE(g_calls, first_step + c.most_calls_in_a_step + 1);
    }
}

// A run the budget stops goes on at the next step whoever started it: a key's script or a
// picture's, which no owner steps, goes on as an item's does.
TEST(ScriptOpBudget, ARunStartedWithoutAnOwnerGoesOnAtTheNextStep) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(kBudget);
    const int slot = t.engine->NewScript();
    ASSERT_EQ(t.engine->LoadScript(t.WriteScript("key.c", CountingMain(2000)).c_str(), slot), slot);
    t.engine->BeginStep();
    t.engine->RunFunction(slot, "MAIN");
    EXPECT_TRUE(t.Messages().empty());
    for (int k = 0; k < 10 && t.Messages().empty(); ++k) t.engine->BeginStep();
    EXPECT_EQ(t.Messages(), Lines{"done 2000"});
}

// The order of an owner's functions holds across stops: ONCREATE ends before MAIN starts,
// however often the budget stops it.
TEST(ScriptOpBudget, OnCreateStoppedByTheBudgetEndsBeforeMainStarts) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(kBudget);
    t.Load("void OnCreate()\n{\nint n = 0;\ntop:\nn += 1;\nif (n < 2000)\n{\ngoto top;\n}\nLogMsg(\"created $n$\");\n}\n"
           "void Main()\n{\nLogMsg(\"main\");\n}\n");
    t.Step(20);
    EXPECT_EQ(t.Messages(), (Lines{"created 2000", "main"}));
}

// A stop never takes the place of a wait pending: a click's run that the budget stops while
// MAIN waits for its time goes on, and MAIN still wakes, after the click's run is done.
TEST(ScriptOpBudget, AStopLeavesTheWaitPendingInPlace) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(kBudget);
    t.Load("void OnClick()\n{\nint n = 0;\ntop:\nn += 1;\nif (n < 2000)\n{\ngoto top;\n}\nLogMsg(\"clicked\");\n}\n"
           "void Main()\n{\nWait(20);\nLogMsg(\"main woke\");\n}\n");
    t.Step();
    t.engine->RunFunction(t.owner->i_script, "ONCLICK");
    t.Step(20);
    EXPECT_EQ(t.Messages(), (Lines{"clicked", "main woke"}));
}

namespace {

// Returns an int after heavy work of its own: 500 ops.
void func_TestHeavyInt(CScriptPassVars* pv) {
    ScriptChargeWork(500);
    SetIntResult(pv, 1);
}

// What the script of the owner spent in the step under way.
int64_t SpentThisStep(ScriptTest& t) {
    const CScript* script = t.engine->GetScript(t.owner->i_script);
    return script->i_ops_given - script->i_ops_left;
}

}  // namespace

// What one run spends, told exactly: its own ops (a run that ends pays for the distance it
// went, as one that loops pays for each pass), and the work its calls did for it, once
// however deep the call and whatever the call's form.
TEST(ScriptOpBudget, ARunPaysForItsOwnOpsAndForEachCallsWorkOnce) {
    const std::string twenty_statements = [] {
        std::string s = "int a = 0;\n";
        for (int k = 0; k < 19; ++k) s += "a += 1;\n";
        return s;
    }();
    struct Case {
        const char* name;
        std::string functions;  // beside Main
        std::string body;       // Main's
        int64_t work;           // what the calls did for it
        int calls;
    };
    const Case cases[] = {
        {"straight statements to the end", "", twenty_statements, 0, 0},
        {"a native's work", "", "TestHeavy();\n", 500, 1},
        {"a native's work in an assignment", "", "int x = 0;\nx = TestHeavyInt();\n", 500, 1},
        {"a native's work in a function of the script", "void Wrap()\n{\nTestHeavy();\n}\n", "Wrap();\n", 500, 2},
        {"the same in an assignment", "void Wrap()\n{\nint r = TestHeavyInt();\n}\n", "int x = 0;\nx = Wrap();\n",
         500, 2},
        {"two levels of functions", "void Inner()\n{\nTestHeavy();\n}\nvoid Outer()\n{\nInner();\n}\n",
         "Outer();\n", 500, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptTest t;
        t.engine->budget = ScriptBudget::OfOneScript(100000);
        CScript* global = t.engine->GetScript(0);
        RegisterNative(global, "TestHeavy", func_TestHeavy, {}, VAR_NONE);
        RegisterNative(global, "TestHeavyInt", func_TestHeavyInt, {}, VAR_INT);
        t.Load(c.functions + "void Main()\n{\n" + c.body + "}\n");
        t.Step();
        // Besides: a few ops of statements and of the ends of the functions.
        const int64_t least = c.calls == 0 ? 20 : c.work + c.calls * kScriptOpsPerCall;
        EXPECT_GE(SpentThisStep(t), least);
        EXPECT_LE(SpentThisStep(t), least + 8);
    }
}

// The text a call hands back is copied into the caller's variable: a long one is work, beside
// the text of its parameter.
TEST(ScriptOpBudget, TheTextACallReturnsIsCharged) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(100000);
    const int64_t text_ops = 60000 * 2 / kScriptBytesPerOp;
    t.Load("void Main()\n{\nstring t = \"" + std::string(60000, 'x') + "\";\nstring s = \"\";\n"
           "s = StringExpand(\"$t$\");\n}\n");
    t.Step();
    // The parameter as expanded, and the result.
    EXPECT_GE(SpentThisStep(t), 2 * text_ops + kScriptOpsPerCall);
    EXPECT_LE(SpentThisStep(t), 2 * text_ops + kScriptOpsPerCall + 8);
}

// Where a false if goes on is found for every if in one pass, however deep the blocks nest: a
// false if round 100,000 nested ones (a script under the size bound) runs at once, and each if
// of the nesting still skips just its own block.
TEST(ScriptOpBudget, AFalseIfRoundDeeplyNestedOnesGoesOnPastThemAtOnce) {
    constexpr int kDepth = 100000;
    std::string text = "void Main()\n{\nint a = 0;\nint b = 0;\n";
    for (int k = 0; k < kDepth; ++k) text += "if (a > 1)\n{\n";
    for (int k = 0; k < kDepth; ++k) text += "}\n";
    // The blocks below a true if: each false one skips only what it holds.
    text += "if (a == 0)\n{\nif (a > 1)\n{\nb += 1;\n}\nb += 10;\nif (a == 0)\n{\nif (a > 1)\n{\nb += 100;\n}\n"
            "b += 1000;\n}\n}\nLogMsg(\"after $b$\");\n}\n";
    ScriptTest t;
    t.Load(text);
    t.Step();
    EXPECT_EQ(t.Messages(), Lines{"after 1010"});
}

// All scripts' work in a step has one bound, shared: twenty scripts that never wait take
// their slices of it in turn, while a script that waits a step at a time (as a panel's timer
// does, a step of 10 ms at a time) keeps its pace on the floor every fresh run has.
TEST(ScriptOpBudget, OneBoundForAStepIsSharedAndATimersScriptKeepsItsPace) {
    ScriptTest t;
    ScriptBudget budget;
    budget.i_run_ops = 1000;
    budget.i_step_ops = 5000;
    budget.i_resume_ops = 5000;
    budget.i_floor_ops = 100;
    budget.i_frame_ops = 1000000;
    t.engine->budget = budget;
    std::vector<std::unique_ptr<CScriptOwner>> loopers;
    const std::string looper = t.WriteScript("looper.c", CountingMain(10000000));
    for (int k = 0; k < 20; ++k) {
        loopers.push_back(std::make_unique<CScriptOwner>(t.engine.get(), 100 + k));
        ASSERT_TRUE(loopers.back()->Load(looper.c_str()));
    }
    t.Load("void Main()\n{\nint n = 0;\ntop:\nWait(10);\nn += 1;\nif (n < 10)\n{\ngoto top;\n}\nLogMsg(\"ticked $n$\");\n}\n");
    int steps = 0;
    int64_t most = 0;
    while (t.Messages().empty() && steps < 40) {
        t.clock.AdvanceMs(10);
        t.engine->BeginFrame();
        const int64_t before = t.engine->i_work_done;
        t.engine->BeginStep();
        for (auto& owner : loopers) owner->Step();
        t.owner->Step();
        most = std::max(most, t.engine->i_work_done - before);
        ++steps;
    }
    EXPECT_EQ(t.Messages(), Lines{"ticked 10"});
    EXPECT_LE(steps, 12);
    // The bound, and what one slice may overrun it by (a pass of a loop), and the floors of the
    // runs that start once it is spent.
    EXPECT_LE(most, budget.i_step_ops + 21 * (budget.i_floor_ops + 10));
}
