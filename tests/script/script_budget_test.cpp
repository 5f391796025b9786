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
    // Where it was stopped: the goto back of its loop.
    EXPECT_NE(line.find("File: " + path + " - Line 8)"), std::string::npos) << line;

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

// Runs asked for while a script owes work wait their turn, up to a bound of 64 a script: the
// 64th is owed, the 65th refused with one line however many are, and once the script owes
// nothing the line is said again.
TEST(ScriptOpBudget, RunsOwedPastTheirBoundAreRefusedWithOneLine) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(kBudget);
    t.Load(CountingMain(2000) + "void Tick()\n{\nLogMsg(\"tick\");\n}\n");
    t.Step();  // Main is stopped and owed: the first of its 64
    const int slot = t.owner->i_script;
    const CScript* script = t.engine->GetScript(slot);
    const auto refusals = [&] {
        size_t n = 0;
        for (const std::string& line : t.Errors()) n += line.find("holds 64 owed runs") != std::string::npos;
        return n;
    };
    for (int k = 0; k < 63; ++k) t.engine->RunFunction(slot, "TICK");
    EXPECT_EQ(script->v_owed.size(), 64u);
    EXPECT_EQ(refusals(), 0u) << ::testing::PrintToString(t.Errors());
    for (int k = 0; k < 5; ++k) t.engine->RunFunction(slot, "TICK");
    EXPECT_EQ(script->v_owed.size(), 64u);
    EXPECT_EQ(refusals(), 1u) << ::testing::PrintToString(t.Errors());
    EXPECT_EQ(t.engine->account.Held(ScriptRow::OwedRuns), 64);
    t.Step(128);  // a tick's line is twice the budget
    ASSERT_FALSE(t.Messages().empty());
    EXPECT_EQ(t.Messages().front(), "done 2000");
    EXPECT_EQ(t.Messages().size(), 64u);
    EXPECT_EQ(t.engine->account.Held(ScriptRow::OwedRuns), 0);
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

// What writing the errors a script's lines wrote cost it (the engine's own lines about a
// script, as a function it lacks, are no line of the script's).
int64_t ScriptLinesCharge(const ScriptTest& t) {
    int64_t ops = 0;
    std::vector<std::string> lines = t.Errors();
    lines.insert(lines.end(), t.log.places.begin(), t.log.places.end());
    for (const std::string& line : lines)
        if (line.rfind("Unable to locate function", 0) != 0)
            ops += kScriptOpsPerLogLine + int64_t(2 * line.size()) / kScriptBytesPerOp;
    return ops;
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
        // Besides: a few ops of statements and of the ends of the functions, and the lines a
        // script line wrote (an assignment of a function without a result says so).
        const int64_t least = (c.calls == 0 ? 20 : c.work + c.calls * kScriptOpsPerCall) + ScriptLinesCharge(t);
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
    budget.i_floor_reserve_ops = 1000;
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
        const int64_t before = t.engine->account.i_work_done;
        t.engine->BeginStep();
        for (auto& owner : loopers) owner->Step();
        t.owner->Step();
        most = std::max(most, t.engine->account.i_work_done - before);
        ++steps;
    }
    EXPECT_EQ(t.Messages(), Lines{"ticked 10"});
    EXPECT_LE(steps, 12);
    // The bound, and what one slice may overrun it by (a pass of a loop), and the floors of the
    // runs that start once it is spent.
    EXPECT_LE(most, budget.i_step_ops + 21 * (budget.i_floor_ops + 10));
}

namespace {

// Scripts stepped as the things that own them are: a frame begun, the step begun, each owner
// stepped in turn, with 10 ms on the test clock before each step.
struct Owners {
    explicit Owners(ScriptTest& test) : t(test) {}
    CScriptOwner& Add(const std::string& path) {
        list.push_back(std::make_unique<CScriptOwner>(t.engine.get(), 100 + int(list.size())));
        EXPECT_TRUE(list.back()->Load(path.c_str()));
        return *list.back();
    }
    // The work of the step.
    int64_t Step(bool new_frame = true) {
        t.clock.AdvanceMs(10);
        if (new_frame) t.engine->BeginFrame();
        const int64_t before = t.engine->account.i_work_done;
        t.engine->BeginStep();
        for (size_t k = 0; k < list.size(); ++k) list[k]->Step();  // a maker may add owners meanwhile
        return t.engine->account.i_work_done - before;
    }
    int64_t OwnOps(const CScriptOwner& owner) const { return t.engine->GetScript(owner.i_script)->i_own_ops; }
    ScriptTest& t;
    std::vector<std::unique_ptr<CScriptOwner>> list;
};

ScriptBudget Budget(int64_t run, int64_t step, int64_t resume, int64_t floor, int64_t reserve, int64_t frame) {
    return ScriptBudget{.i_run_ops = run,
                        .i_step_ops = step,
                        .i_resume_ops = resume,
                        .i_floor_ops = floor,
                        .i_floor_reserve_ops = reserve,
                        .i_frame_ops = frame};
}

size_t CountOf(const Lines& lines, const std::string& text) { return size_t(std::count(lines.begin(), lines.end(), text)); }

// The errors but the owner's lookups of the entry functions its scripts lack.
Lines ErrorsButLookups(const ScriptTest& t) {
    Lines lines;
    for (const std::string& line : t.Errors())
        if (line.rfind("Unable to locate function ON", 0) != 0) lines.push_back(line);
    return lines;
}

}  // namespace

// The pool of a step's owed work is shared out among the scripts that owe it: the first to go
// on does not take it all while the others wait.
TEST(ScriptOpBudget, OwedWorkIsSharedOutAmongTheScriptsThatOweIt) {
    ScriptTest t;
    t.engine->budget = Budget(100000, 1000000, 4000, 10, 0, 10000000);
    Owners owners(t);
    const std::string looper = t.WriteScript("looper.c", CountingMain(10000000));
    for (int k = 0; k < 4; ++k) owners.Add(looper);
    owners.Step();  // each runs its first share out and owes the rest
    std::vector<int64_t> before;
    for (const auto& owner : owners.list) before.push_back(owners.OwnOps(*owner));
    t.engine->BeginFrame();
    t.engine->BeginStep();
    for (size_t k = 0; k < owners.list.size(); ++k) {
        const int64_t spent = owners.OwnOps(*owners.list[k]) - before[k];
        SCOPED_TRACE(k);
        EXPECT_GT(spent, 900);
        EXPECT_LE(spent, 4000 / 4 + 3);  // its share, and the pass it was in when it ran out
    }
}

// A frame's steps share the frame's bound: once it is spent, the steps still owed in the frame
// run no script, and a new frame gives work again.
TEST(ScriptOpBudget, AFramesStepsTogetherKeepTheFramesBound) {
    ScriptTest t;
    t.engine->budget = Budget(1000, 100000, 100000, 0, 0, 2500);
    Owners owners(t);
    const std::string looper = t.WriteScript("looper.c", CountingMain(10000000));
    for (int k = 0; k < 4; ++k) owners.Add(looper);
    int64_t frame = owners.Step();
    for (int k = 0; k < 4; ++k) frame += owners.Step(false);
    EXPECT_GE(frame, 2500);
    EXPECT_LE(frame, 2500 + 4 * 3);  // what each run goes past its share by: one pass
    EXPECT_EQ(owners.Step(false), 0);
    EXPECT_GT(owners.Step(true), 2000);
}

namespace {

// Runs the named function of the calling script, as EntRunFunction on its own item does.
void func_TestRunOwn(CScriptPassVars* pv) { g_script_engine_self->RunFunction(pv->i_script, "ASKED"); }

}  // namespace

// A run a script asks of its own functions while it owes work goes where it would have run had
// nothing been owed: before the rest of the run that asked, which a later stop owes after it,
// and before what was owed already; the script's turn ends with the asking run.
TEST(ScriptOpBudget, ARunAskedForDuringOwedWorkGoesBeforeTheRestOfTheAskingRun) {
    ScriptTest t;
    t.engine->budget = ScriptBudget::OfOneScript(1000);
    RegisterNative(t.engine->GetScript(0), "TestRunOwn", func_TestRunOwn, {}, VAR_NONE);
    const std::string spin = "int n = 0;\nspin:\nn += 1;\nif (n < 400)\n{\ngoto spin;\n}\n";
    t.Load("void Asked()\n{\nLogMsg(\"asked\");\n}\nvoid Tick()\n{\nLogMsg(\"tick\");\n}\nvoid Main()\n{\n" + spin +
           "TestRunOwn();\nint m = 0;\nmore:\nm += 1;\nif (m < 400)\n{\ngoto more;\n}\nLogMsg(\"main done\");\n}\n");
    t.Step();  // Main is stopped in its first spin
    t.engine->RunFunction(t.owner->i_script, "TICK");
    t.Step(12);
    EXPECT_EQ(t.Messages(), (Lines{"asked", "main done", "tick"}));
}

// Every fresh run keeps a floor even once the step's work is spent, but the floors come out
// of the step's bound too, however many scripts wake: those it leaves no work go first in the
// next step, so each takes its turn, and a timer's script keeps its pace among them.
TEST(ScriptOpBudget, TheFloorsOfManyScriptsComeOutOfTheStepsBound) {
    ScriptTest t;
    t.engine->budget = Budget(100000, 40000, 2000, 1000, 5000, 10000000);
    Owners owners(t);
    // Some 900 ops each time it wakes, every step: just under the floor.
    const std::string busy = t.WriteScript(
        "busy.c", "void Main()\n{\nint woke = 0;\ntop:\nWait(0);\nwoke += 1;\nint k = 0;\nspin:\nk += 1;\n"
                  "if (k < 300)\n{\ngoto spin;\n}\ngoto top;\n}\n");
    for (int k = 0; k < 100; ++k) owners.Add(busy);
    owners.Add(t.WriteScript("ticker.c", "void Main()\n{\nint n = 0;\ntop:\nWait(50);\nn += 1;\nif (n < 10)\n{\n"
                                         "goto top;\n}\nLogMsg(\"ticked\");\n}\n"));
    int64_t most = 0;
    int steps = 0;
    while (CountOf(t.Messages(), "ticked") == 0 && steps < 200) {
        most = std::max(most, owners.Step());
        ++steps;
    }
    // Ten ticks of five steps each, a tick put off by a few steps at most, while the busy scripts
    // ask for more than twice what a step gives.
    EXPECT_LE(steps, 90);
    // The bound, and what the last run goes past its share by: the pass it was in.
    EXPECT_LE(most, 40000 + 10);
    // Each busy script has woken about as often as the others: its turn comes round.
    int64_t least_woken = steps;
    for (size_t k = 0; k < 100; ++k) {
        const CScript* script = t.engine->GetScript(owners.list[k]->i_script);
        least_woken = std::min<int64_t>(least_woken, script->GetVar(script->FindVar("WOKE"))->GetInt());
    }
    EXPECT_GE(least_woken, steps * 40000 / 900 / 100 / 2);
}

namespace {

Owners* g_owners = nullptr;
std::string g_made_path;

// Makes a scripted owner, as CreateEntScript makes an item.
void func_TestMake(CScriptPassVars*) { g_owners->Add(g_made_path); }

// The steps a start script takes to make `count` scripts that never wait, and whether a timer
// kept its pace meanwhile.
int StepsToMake(int count, bool* ticker_kept_pace) {
    ScriptTest t;
    t.engine->budget = Budget(20000, 200000, 20000, 500, 5000, 10000000);
    RegisterNative(t.engine->GetScript(0), "TestMake", func_TestMake, {}, VAR_NONE);
    Owners owners(t);
    g_owners = &owners;
    g_made_path = t.WriteScript("looper.c", CountingMain(100000000));
    owners.Add(t.WriteScript("maker.c", "void Main()\n{\nint n = 0;\ntop:\nTestMake();\nn += 1;\nif (n < " +
                                            std::to_string(count) + ")\n{\ngoto top;\n}\nLogMsg(\"made\");\n}\n"));
    owners.Add(t.WriteScript("ticker.c", "void Main()\n{\ntop:\nWait(10);\nLogMsg(\"tick\");\ngoto top;\n}\n"));
    int steps = 0;
    while (CountOf(t.Messages(), "made") == 0 && steps < 5000) {
        owners.Step();
        ++steps;
    }
    // A tick a step, give or take the step a tick's line is put off to.
    *ticker_kept_pace = CountOf(t.Messages(), "tick") + 2 >= size_t(steps);
    owners.list.clear();
    g_owners = nullptr;
    return steps;
}

}  // namespace

// What a start script makes is charged to it: the scripts it makes, while it has not rested,
// work on what it leaves of its share, so it goes on at its pace however many of them loop
// without a wait. Making twice as many takes about twice as long, not four times.
TEST(ScriptOpBudget, AScriptMakingLoopersFinishesInTimeThatGrowsWithTheirNumber) {
    bool pace_30 = false, pace_60 = false;
    const int steps_30 = StepsToMake(30, &pace_30);
    const int steps_60 = StepsToMake(60, &pace_60);
    EXPECT_LT(steps_60, 5000);
    EXPECT_LE(steps_60, steps_30 * 5 / 2) << steps_30 << " steps for 30, " << steps_60 << " for 60";
    // What one making costs (a slot, its variable, the file opened and read) out of the pool.
    EXPECT_LE(steps_60, 60 * 12000 / 20000 + 3);
    EXPECT_TRUE(pace_30);
    EXPECT_TRUE(pace_60);
}

// An ONKILL that the budget stops goes on at the next steps before its script goes: every one
// of many killed in one step finishes, and the slots are freed once they have.
TEST(ScriptOpBudget, OnKillsStoppedByTheBudgetFinishBeforeTheirScriptsGo) {
    ScriptTest t;
    t.engine->budget = Budget(100000, 50000, 10000, 100, 1000, 10000000);
    Owners owners(t);
    const std::string dying = t.WriteScript(
        "dying.c", "void OnKill()\n{\nint k = 0;\nspin:\nk += 1;\nif (k < 3000)\n{\ngoto spin;\n}\nLogMsg(\"killed\");\n}\n"
                   "void Main()\n{\nWait(100000);\n}\n");
    for (int k = 0; k < 20; ++k) owners.Add(dying);
    owners.Step();
    const int64_t held = t.engine->account.Held(ScriptRow::Scripts);
    for (auto& owner : owners.list) owner->Kill();
    EXPECT_LT(CountOf(t.Messages(), "killed"), 20u);  // 180,000 ops do not fit in one step
    for (int k = 0; k < 40 && t.engine->account.Held(ScriptRow::Scripts) > held - 20; ++k) owners.Step();
    EXPECT_EQ(CountOf(t.Messages(), "killed"), 20u);
    EXPECT_EQ(t.engine->account.Held(ScriptRow::Scripts), held - 20);
    EXPECT_EQ(ErrorsButLookups(t), Lines{});
}

// An ONKILL that cannot finish says so in one line: one that runs as long as a burst without
// waiting is cut there, and those still going on when every script is stopped are cut then.
TEST(ScriptOpBudget, AnOnKillThatCannotFinishSaysSoInOneLine) {
    ScriptTest t;
    t.engine->budget = Budget(20000, 10000, 5000, 100, 0, 10000000);
    Owners owners(t);
    owners.Add(t.WriteScript("endless.c", "void OnKill()\n{\ntop:\ngoto top;\n}\nvoid Main()\n{\n}\n"));
    const std::string slow =
        t.WriteScript("slow.c", "void OnKill()\n{\nint k = 0;\nspin:\nk += 1;\nif (k < 5000)\n{\ngoto spin;\n}\n}\n"
                                "void Main()\n{\n}\n");
    owners.Add(slow);
    owners.Add(slow);
    owners.Step();
    const int endless = owners.list[0]->i_script;
    owners.list[0]->Kill();
    for (int k = 0; k < 5; ++k) owners.Step();
    EXPECT_EQ(t.engine->FindScript(endless), nullptr);
    const Lines errors = ErrorsButLookups(t);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("The ONKILL of script " + t.log.dir().File("endless.c") + " did not finish: it ran ", 0), 0u)
        << errors[0];
    // Two stopped in their ONKILL when all scripts are stopped: one line for both.
    t.ClearLog();
    owners.list[1]->Kill();
    owners.list[2]->Kill();
    t.engine->KillAllScripts();
    EXPECT_EQ(ErrorsButLookups(t), Lines{"The ONKILL of 2 scripts (" + t.log.dir().File("slow.c") +
                                " and others) did not finish before the scripts were all stopped; they go without "
                                "the rest of it."});
    EXPECT_EQ(t.engine->CountActiveScripts(), 0);
}
