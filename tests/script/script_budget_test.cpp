// The budget of ops of one resumption: a script that runs it out without waiting is stopped
// where it is, says so once, and goes on from there at its next step.
#include <gtest/gtest.h>

#include <string>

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
    t.engine->i_op_budget = kBudget;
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
    t.engine->i_op_budget = kBudget;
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
        t.engine->i_op_budget = kBudget;
        t.Load(CountingMain(10000000));  // runs away for ages
        t.Step(50);
        EXPECT_TRUE(t.Messages().empty());
        EXPECT_EQ(OutOfOpsLines(t).size(), 1u);
        EXPECT_TRUE(t.owner->IsWaiting());
    }
    {
        // Each cycle runs out of ops three times, then waits and logs.
        ScriptTest t;
        t.engine->i_op_budget = kBudget;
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
    t.engine->i_op_budget = kBudget;
    t.Load("void Tick()\n{\nint k = 0;\n}\n"
           "void Main()\n{\nint n = 0;\ntop:\nTick();\nn += 1;\nif (n < 100000)\n{\ngoto top;\n}\nLogMsg(\"done $n$\");\n}\n");
    t.Step();
    EXPECT_TRUE(t.Messages().empty());
    EXPECT_EQ(OutOfOpsLines(t).size(), 1u);
    EXPECT_TRUE(t.owner->IsWaiting());
}
