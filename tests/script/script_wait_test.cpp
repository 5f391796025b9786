// Waits, the wait slot, return points and nested calls.
#include <gtest/gtest.h>

#include "script_fixture.h"
#include "script/script_native.h"

using Lines = std::vector<std::string>;

// Each Step advances the clock 10 ms. The first Step runs Main up to its Wait and leaves the
// script waiting, and the wait ends only once a full 500 ms has passed.
TEST(ScriptWait, WaitSuspendsUntilItsTimeHasPassed) {
    ScriptTest t;
    t.Load("void Main()\n{\nLogMsg(\"first\");\nWait(500);\nLogMsg(\"second\");\n}\n");
    t.Step();
    EXPECT_EQ(t.Log(), Lines{"MSG: first"});
    EXPECT_TRUE(t.owner->IsWaiting());
    t.Step(49);  // 490 ms later
    EXPECT_EQ(t.Log(), Lines{"MSG: first"});
    // This is the 50th step after the wait began, so 500 ms have now passed. The wait ends and
    // Main logs its second line within this same step.
    t.Step();
    EXPECT_EQ(t.Log(), (Lines{"MSG: first", "MSG: second"}));
    EXPECT_FALSE(t.owner->IsWaiting());
}

// A wait of an int straight from its op and the waits that go through the call record end at
// the same time: the ms an argument holds when the wait starts.
TEST(ScriptWait, EveryFormOfTheArgumentWaitsItsMs) {
    // Each script waits 120 ms and reaches it in a different way: as a literal, as an int built by
    // 20 *= 6, and as a float 120.0 that the wait takes in ms.
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"int", "void Main()\n{\nWait(120);\nLogMsg(\"on\");\n}\n"},
        {"int variable", "void Main()\n{\nint ms = 20;\nms *= 6;\nWait(ms);\nLogMsg(\"on\");\n}\n"},
        {"float variable", "void Main()\n{\nfloat ms = 120.0;\nWait(ms);\nLogMsg(\"on\");\n}\n"},
    };
    for (const auto& c : cases) {
        ScriptTest t;
        t.Load(c.script);
        t.Step();
        // ASSERT inside the loop stops the whole test at the first case that fails to wait, so the
        // later checks never read a script that is not waiting.
        ASSERT_TRUE(t.owner->IsWaiting()) << c.name;
        t.Step(11);  // 110 ms after the wait began
        EXPECT_TRUE(t.Messages().empty()) << c.name;
        // The twelfth step after the wait began is 120 ms on, so every form must log "on" here and
        // not one step earlier.
        t.Step();
        EXPECT_EQ(t.Messages(), std::vector<std::string>{"on"}) << c.name;
    }
}

// Each pass of a loop waits the ms its variable holds then, and continues after its wait.
TEST(ScriptWait, ALoopsWaitReadsItsVariableOnEveryPass) {
    ScriptTest t;
    // In the trace, ms is 10, then 30, then 50, and the loop leaves once ms reaches 70, which is
    // not < 60.
    t.Load("void Main()\n{\nint ms = 10;\ntop:\nLogMsg(\"pass $ms$\");\nWait(ms);\nms += 20;\n"
           "if (ms < 60)\n{\ngoto top;\n}\nLogMsg(\"done\");\n}\n");
    t.Step();  // pass 10, waits 10 ms
    t.Step();  // pass 30, waits 30 ms
    EXPECT_EQ(t.Messages(), (std::vector<std::string>{"pass 10", "pass 30"}));
    // These two steps cover only 20 ms of the 30 ms wait, so no third pass has logged yet.
    t.Step(2);
    EXPECT_EQ(t.Messages().size(), 2u);
    t.Step();  // pass 50, waits 50 ms
    // Four steps are 40 ms of the 50 ms wait. The next step resumes, ms becomes 70 and the goto is
    // skipped.
    t.Step(4);
    EXPECT_EQ(t.Messages(), (std::vector<std::string>{"pass 10", "pass 30", "pass 50"}));
    t.Step();
    EXPECT_EQ(t.Messages(), (std::vector<std::string>{"pass 10", "pass 30", "pass 50", "done"}));
}

// Wait(0) still suspends: the step that starts it logs nothing, and the line after it runs only on
// the next step.
TEST(ScriptWait, ZeroWaitContinuesOnTheNextStep) {
    ScriptTest t;
    t.Load("void Main()\n{\nWait(0);\nLogMsg(\"next\");\n}\n");
    t.Step();
    EXPECT_TRUE(t.Log().empty());
    t.Step();
    EXPECT_EQ(t.Log(), Lines{"MSG: next"});
}

// Inner waits 100 ms (10 steps) inside Outer inside Main. When Inner resumes and ends, Outer must
// continue at its next line, and after Outer's own wait Main must continue too. Each caller's
// return point has to survive a wait further down.
TEST(ScriptWait, SameScriptCallThatWaitsResumesItsCaller) {
    ScriptTest t;
    t.Load(
        "void Inner()\n{\nLogMsg(\"inner start\");\nWait(100);\nLogMsg(\"inner end\");\n}\n"
        "void Outer()\n{\nInner();\nLogMsg(\"outer after\");\nWait(100);\nLogMsg(\"outer end\");\n}\n"
        "void Main()\n{\nOuter();\nLogMsg(\"main after\");\n}\n");
    t.Step();
    EXPECT_EQ(t.Log(), Lines{"MSG: inner start"});
    t.Step(10);
    EXPECT_EQ(t.Log(), (Lines{"MSG: inner start", "MSG: inner end", "MSG: outer after"}));
    t.Step(10);
    EXPECT_EQ(t.Log(), (Lines{"MSG: inner start", "MSG: inner end", "MSG: outer after", "MSG: outer end",
                              "MSG: main after"}));
}

// OnCreate waits 5000 ms and Main then waits 100 ms. After 7000 ms both would have ended, yet only
// Main resumes, because the script holds one wait and Main's wait replaced the earlier one.
TEST(ScriptWait, ASecondWaitReplacesTheFirst) {
    ScriptTest t;
    t.Load("void OnCreate()\n{\nWait(5000);\nLogMsg(\"create resumed\");\n}\n"
           "void Main()\n{\nWait(100);\nLogMsg(\"main resumed\");\n}\n");
    t.Step(700);
    EXPECT_EQ(t.Log(), Lines{"MSG: main resumed"});
}

TEST(ScriptWait, RunPendingNowResumesAtOnceWhateverTheTime) {
    ScriptTest t;
    // 200000000 ms is far beyond any step count used here, so only RunPendingNow can end this
    // wait.
    t.Load("void Main()\n{\nWait(200000000);\nLogMsg(\"woken\");\n}\n");
    t.Step(3);
    CScript* script = t.engine->GetScript(t.owner->i_script);
    // It returns true when it resumed a pending wait, whatever time is left on it.
    EXPECT_TRUE(script->RunPendingNow());
    EXPECT_EQ(t.Log(), Lines{"MSG: woken"});
    EXPECT_FALSE(script->RunPendingNow());  // nothing pending any more
    // Main has finished, so Update reports false too.
    EXPECT_FALSE(script->Update());
}

// What a waker holds: the wait a blocking call is about to start, which ends that wait once and
// neither a later wait of the script nor a wait of a script that takes the slot after it.
TEST(ScriptWait, AWaitTokenEndsItsOwnWaitOnly) {
    ScriptTest t;
    t.Load("void Main()\n{\nWait(200000000);\nLogMsg(\"first\");\nWait(200000000);\nLogMsg(\"second\");\n}\n");
    const int32_t slot = t.owner->i_script;
    // NextWaitOf gives a token for the wait the script will start next, before that wait exists.
    // It becomes pending only after the step that runs Wait.
    ScriptWaitToken first = NextWaitOf(*t.engine, slot);
    ASSERT_TRUE(first.IsSet());
    EXPECT_FALSE(IsWaitPending(*t.engine, first)) << "not begun yet";
    t.Step();
    EXPECT_TRUE(IsWaitPending(*t.engine, first));
    EXPECT_EQ(PendingWaitOf(*t.engine, slot).u_serial, first.u_serial);
    const ScriptWaitToken kept = first;
    // Waking consumes the token, and Main resumes: it logs "first" and then starts its second
    // wait.
    EXPECT_TRUE(WakeWait(*t.engine, &first));
    EXPECT_FALSE(first.IsSet()) << "a token is used once";
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"first"});
    ScriptWaitToken again = kept;
    // The copy still names the first wait, which has ended. The script's current wait is another
    // one, so the wake is refused and nothing more is logged.
    EXPECT_FALSE(WakeWait(*t.engine, &again)) << "the script waits for something else now";
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"first"});

    const ScriptWaitToken of_killed = PendingWaitOf(*t.engine, slot);
    ASSERT_TRUE(of_killed.IsSet());
    t.owner->Kill();
    // The new owner, with id 8, is loaded after the kill and receives the same slot number.
    CScriptOwner next(t.engine.get(), 8);
    ASSERT_TRUE(next.Load(t.WriteScript("next.c", "void Main()\n{\nWait(200000000);\nLogMsg(\"next\");\n}\n").c_str()));
    ASSERT_EQ(next.i_script, slot) << "the new script takes the freed slot";
    next.Step();
    // Both stale tokens name the reused slot. Neither is pending nor wakes the new script, so the
    // slot alone does not make a token valid.
    for (ScriptWaitToken old : {kept, of_killed}) {
        EXPECT_FALSE(IsWaitPending(*t.engine, old));
        EXPECT_FALSE(WakeWait(*t.engine, &old));
    }
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"first"});
    // Only a token taken from the new script's own pending wait ends that wait.
    ScriptWaitToken its_own = PendingWaitOf(*t.engine, slot);
    EXPECT_TRUE(WakeWait(*t.engine, &its_own));
    EXPECT_EQ(t.Messages(), (std::vector<std::string>{"first", "next"}));
}

TEST(ScriptWait, ReturnPointIsClearedWhenTheCalleeFinishesWithoutWaiting) {
    ScriptTest t;
    // calls keeps its value between runs of G. The first call counts 1 and does not wait; the
    // second counts 2 and waits 10 ms.
    t.Load("void G()\n{\nint calls;\ncalls += 1;\nif (calls > 1)\n{\nWait(10);\n}\nLogMsg(\"g $calls$\");\n}\n"
           "void Main()\n{\nG();\nLogMsg(\"main after g\");\n}\n");
    t.Step();
    EXPECT_EQ(t.Log(), (Lines{"MSG: g 1", "MSG: main after g"}));
    // Run G on its own: it waits, and when it ends nothing may continue MAIN a second time.
    t.engine->RunFunction(t.owner->i_script, "G");
    // Three steps (30 ms) outlast G's 10 ms wait. The log may gain only "g 2"; a second "main
    // after g" would mean the first call's return point was left set.
    t.Step(3);
    EXPECT_EQ(t.Log(), (Lines{"MSG: g 1", "MSG: main after g", "MSG: g 2"}));
}

TEST(ScriptWait, SkipDepthBelongsToOneRun) {
    ScriptTest t;
    // The nested F sees n already 1 and skips its block. The outer F must still run its line after
    // the call, so exactly one "after" is logged.
    t.Load("void F()\n{\nint n;\nif (n == 0)\n{\nn = 1;\nF();\nLogMsg(\"after\");\n}\n}\n"
           "void Main()\n{\nF();\n}\n");
    t.Step();
    EXPECT_EQ(t.Log(), Lines{"MSG: after"});
}

TEST(ScriptWait, CallsNestToAFixedDepth) {
    ScriptTest t;
    // R calls itself with no end and counts each entry in depth. Main can read depth after R, as
    // the expected log shows.
    t.Load("void R()\n{\nint depth;\ndepth += 1;\nR();\n}\nvoid Main()\n{\nR();\nLogMsg(\"depth $depth$\");\n}\n");
    t.Step();
    const std::string path = t.log.dir().File("script1.c");
    EXPECT_EQ(t.Log(), (Lines{"ERR: Call of R in script " + path + " refused: calls nest deeper than 64.",
                              "ERR: (File: " + path + " - Line 5)", "MSG: depth 63"}));
}

namespace {

// -2 differs from -1 and from any slot, so the test can tell that the native ran and what it saw.
int g_seen_script = -2;
void func_TestSeeCaller(CScriptPassVars* pv) {
    g_seen_script = pv->i_script;
    SetIntResult(pv, 1);
}

}  // namespace

// A call used as a statement passes the calling script's slot in the record; a call inside an
// assignment passes -1.
TEST(ScriptWait, CallRecordNamesTheCallingScriptOnlyForStatements) {
    ScriptTest t;
    RegisterNative(t.engine->GetScript(0), "TestSeeCaller", func_TestSeeCaller, {}, VAR_INT);
    t.Load("void Main()\n{\nTestSeeCaller();\n}\n");
    t.Step();
    EXPECT_EQ(g_seen_script, t.owner->i_script);
    // A second Load replaces the fixture's script, and the native registered above stays callable.
    t.Load("void Main()\n{\nint x = TestSeeCaller();\n}\n");
    t.Step();
    EXPECT_EQ(g_seen_script, -1);
}

namespace {

// A native may leave anything in its record, heap texts included; the next call meets a clean one.
void func_TestScribble(CScriptPassVars* pv) {
    // Every parameter entry and the return value get texts longer than the inline units, and a
    // wait result of 7 is set as well. All of this must be gone before the next call.
    for (CScriptVarBase& parm : pv->var) parm.SetValue(VAR_WCHAR, 0, 0, u"a text longer than the inline units");
    SetWaitResult(pv, 7);
    pv->var_return.SetValue(VAR_WCHAR, 0, 0, u"another text longer than the inline units");
}

bool g_record_clean = false;
void func_TestSeeRecord(CScriptPassVars* pv) {
    g_record_clean = pv->var_return.i_type == VAR_NONE && pv->var_return.i_value == 0;
    // Entries 1 to 8 must be empty. Entry 0 must hold only the single int argument 3.
    for (int k = 1; k < 9; ++k) g_record_clean = g_record_clean && pv->var[k].i_type == VAR_NONE && pv->var[k].i_value == 0;
    g_record_clean = g_record_clean && pv->var[0].i_type == VAR_INT && pv->var[0].GetInt() == 3;
    SetIntResult(pv, 1);
}

}  // namespace

TEST(ScriptWait, EachCallMeetsACleanRecordWhateverTheLastNativeLeftInIt) {
    ScriptTest t;
    RegisterNative(t.engine->GetScript(0), "TestScribble", func_TestScribble, {VAR_INT}, VAR_NONE);
    RegisterNative(t.engine->GetScript(0), "TestSeeRecord", func_TestSeeRecord, {VAR_INT}, VAR_INT);
    // The record is checked both after a call statement and after a call in an assignment, since
    // the two are given different records.
    for (const char* text : {"void Main()\n{\nTestScribble(1);\nTestSeeRecord(3);\n}\n",
                             "void Main()\n{\nint x = TestScribble(1);\nx = TestSeeRecord(3);\n}\n"}) {
        SCOPED_TRACE(text);
        g_record_clean = false;
        t.Load(text);
        t.Step();
        EXPECT_TRUE(g_record_clean);
        EXPECT_FALSE(t.owner->IsWaiting());
    }
}

namespace {

int g_killed_from = -1;
CScriptEngine* g_engine_for_kill = nullptr;
// The native kills the very script that called it, using the slot from its record, and remembers
// that slot.
void func_TestKillCaller(CScriptPassVars* pv) { g_engine_for_kill->KillScript(g_killed_from = pv->i_script); }

}  // namespace

TEST(ScriptWait, AScriptKilledWhileRunningGoesWhenItsRunEnds) {
    ScriptTest t;
    g_engine_for_kill = t.engine.get();
    RegisterNative(t.engine->GetScript(0), "TestKillCaller", func_TestKillCaller, {}, VAR_NONE);
    // After the kill, Main still logs "still running" in the same run. The run then ends at the
    // Wait, and the script is gone. Five steps (50 ms) are more than the 10 ms wait, so "never"
    // would appear had it survived.
    t.Load("void Main()\n{\nTestKillCaller();\nLogMsg(\"still running\");\nWait(10);\nLogMsg(\"never\");\n}\n");
    const int slot = t.owner->i_script;
    t.Step(5);
    EXPECT_EQ(g_killed_from, slot);
    EXPECT_FALSE(t.engine->IsScriptActive(slot));
    EXPECT_EQ(t.Log(), Lines{"MSG: still running"});
}

namespace {

int g_counted_calls = 0;
void func_TestCountCall(CScriptPassVars* pv) {
    ++g_counted_calls;
    SetIntResult(pv, 1);
}
CScriptEngine* g_engine_for_global = nullptr;
void func_TestKillGlobal(CScriptPassVars*) { g_engine_for_global->KillScript(0); }

}  // namespace

// A call finds its callee once, but calls a native of another script only while that script is
// there: once script 0 is gone, neither a call statement nor an assignment that called one of
// its natives on the passes before calls it again.
TEST(ScriptWait, ANativeOfAScriptThatIsGoneIsCalledNoMore) {
    ScriptTest t;
    g_engine_for_global = t.engine.get();
    RegisterNative(t.engine->GetScript(0), "TestCountCall", func_TestCountCall, {}, VAR_INT);
    RegisterNative(t.engine->GetScript(0), "TestKillGlobal", func_TestKillGlobal, {}, VAR_NONE);
    t.Load("void Main()\n{\nint n = 0;\nint x = 0;\ntop:\nTestCountCall();\nx = TestCountCall();\nn += 1;\n"
           "if (n == 2)\n{\nTestKillGlobal();\n}\nif (n < 4)\n{\ngoto top;\n}\n}\n");
    g_counted_calls = 0;
    t.Step();
    EXPECT_EQ(g_counted_calls, 4);
    EXPECT_FALSE(t.engine->IsScriptActive(0));
    CScript* script = t.engine->FindScript(t.owner->i_script);
    ASSERT_NE(script, nullptr);
    // Variable names are looked up in upper case here. N being 4 shows the script kept running
    // after its callee's script went away.
    EXPECT_EQ(script->GetVar(script->FindVar("N"))->GetInt(), 4);
}

namespace {

CScriptEngine* g_engine_for_other = nullptr;
int g_other_slot = -1;
void func_TestRunOther(CScriptPassVars*) { g_engine_for_other->RunFunction(g_other_slot, "WORK"); }

}  // namespace

TEST(ScriptWait, ANestedRunOfAnotherScriptKeepsEachWaitSlotApart) {
    ScriptTest t;
    g_engine_for_other = t.engine.get();
    RegisterNative(t.engine->GetScript(0), "TestRunOther", func_TestRunOther, {}, VAR_NONE);
    // The other script's owner has id 8 changed to 9 here, so Work logs "work 9".
    CScriptOwner other(t.engine.get(), 9);
    ASSERT_TRUE(other.Load(t.WriteScript(
        "other.c", "void Work()\n{\nLogMsg(\"work $i_my_id$\");\nWait(30);\nLogMsg(\"work resumed\");\n}\n").c_str()));
    g_other_slot = other.i_script;
    // TestRunOther runs Work of the other script inside Main's run. Work waits 30 ms in its own
    // slot, and Main goes on to wait 100 ms in its slot.
    t.Load("void Main()\n{\nTestRunOther();\nLogMsg(\"main goes on\");\nWait(100);\nLogMsg(\"main resumed\");\n}\n");
    t.Step();
    EXPECT_EQ(t.Log(), (Lines{"MSG: work 9", "MSG: main goes on"}));
    CScript* other_script = t.engine->GetScript(g_other_slot);
    // Both scripts are driven side by side for 100 ms. The other script resumes after 30 ms and
    // Main after 100 ms, and neither wait displaced the other.
    for (int k = 0; k < 10; ++k) {
        t.Step();
        other_script->Update();
    }
    EXPECT_EQ(t.Log(), (Lines{"MSG: work 9", "MSG: main goes on", "MSG: work resumed", "MSG: main resumed"}));
}
