#pragma once
// A function of a script's code: either native (a handler) or written in the script (a list of
// ops). It does not change once parsed, so the scripts that share their code share it; each run
// names the script it runs for, whose variables the ops read and write.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/script_op.h"
#include "script/script_pass_vars.h"
#include "script/script_step.h"

class CScript;
class CScriptLineSite;
struct CScriptFunctionRun;

class CScriptFunction {
public:
    // Calls nest at most this deep; a deeper call is refused with a log line, so a script that
    // recurses without end cannot overflow the stack.
    static constexpr int kMaxCallDepth = 64;

    CScriptFunction() = default;
    virtual ~CScriptFunction();
    CScriptFunction(const CScriptFunction&) = delete;
    CScriptFunction& operator=(const CScriptFunction&) = delete;

    // Runs from op start for the script, which holds this function in its code. True when the
    // run stopped for a wait (the caller must stop too). pass_vars is null when a suspended run
    // is continued.
    bool Run(CScript* script, CScriptPassVars* pass_vars, int start) { return Run(script, nullptr, pass_vars, start); }
    // A new op for the line of the script file it was read from.
    int AddOp(int32_t line);
    int GetParmCount() const { return p_pass_vars ? p_pass_vars->GetParmCount() : 0; }
    // Expands the escapes and $ tokens of a string value in place, looking tokens up in the
    // script and then in script 0.
    static void ExpandString(const CScript& script, CScriptVarBase& value);

    std::vector<std::unique_ptr<CScriptOp>> v_ops;
    // The file line of each op, for the errors of the natives it calls.
    std::vector<int32_t> v_op_lines;
    int32_t i_index = 0;
    std::unique_ptr<CScriptPassVars> p_pass_vars;
    ScriptHandler p_handler = nullptr;
    char st_name[32] = {};
    // A native's name as it was registered, for the lines its calls are refused with.
    std::string native_name;

private:
    // The same with the script's record of its runs of this function, when the caller has it.
    bool Run(CScript* script, CScriptFunctionRun* run, CScriptPassVars* pass_vars, int start);
    // Run for a function written in the script.
    bool RunWritten(CScript* script, CScriptFunctionRun& run, int start);
    // The same for a call from another function of the script while that one runs: its run has
    // made the script the one at work, and holds it (a kill meanwhile waits for the caller's
    // run to end, and the caller's run has rested nothing yet), so only the nesting is counted.
    bool RunForOwnCaller(CScript* script, CScriptFunctionRun& run);
    // The line of a call refused for nesting too deep; false (the run did not wait).
    [[gnu::cold, gnu::noinline]] bool RefuseTooDeep(const CScript& script) const;
    bool RunOps(CScript* script, CScriptFunctionRun& run, int start);
    void ResumeCaller(CScript* script);
    // The function an op calls and the script it runs for (this one's, or script 0); null when
    // there is none.
    static CScriptFunction* Callee(const CScriptOp& op, CScript* script, CScript** callee_script);
    // Finds the callee of a call step not looked for yet and makes the step the kind of call it
    // is; false (the step unchanged) while there is none.
    static bool FindCallee(CScript* script, CScriptStep& step);
    // The number of leading parameters it filled, of the step's arguments.
    // Inline in every call (defined before them).
    [[gnu::always_inline]] inline int FillCallRecord(CScript& script, const CScriptStep& step, CScriptPassVars& record);
    // The call statement of step index, of each kind; true when the run must stop for a wait.
    bool RunCallStatement(CScript* script, const CScriptStep& step, int index);
    bool RunOwnCall(CScript* script, const CScriptStep& step, int index);
    // The arguments of a call of a function written in the script, which never reads its
    // record: they are worked out only for what that does (text expanded and charged, the
    // errors of a bad one).
    [[gnu::noinline]] void WorkOutArguments(CScript* script, const CScriptStep& step);
    bool RunNativeCall(CScript* script, const CScriptStep& step, int index);
    // The native of the step's callee, called for the op at index with its record filled and
    // naming `caller` as the calling script; `done` gets the record before it is cleared, when
    // the native ran.
    // Inline in the calls of natives found once (defined before them).
    template <typename Done>
    [[gnu::always_inline]] inline void CallStepNative(CScript* script, const CScriptStep& step, int index,
                                                      int32_t caller, Done done);
    // Runs a native for the op whose line site is given, with the first parms_filled values of
    // the record given; false (one line, the handler not run) when one is not finite.
    bool CallNative(const CScriptFunction& callee, CScriptPassVars& record, int parms_filled, CScriptLineSite& site);
    // The handler of a native on a record of parms values, after the finite check every call
    // of a native passes; whether it ran.
    bool RunHandler(CScriptPassVars& record, int parms) const;
    // The callee has run with the record for the call statement at index: a wait it asked for
    // is taken (true).
    bool TakeWaitAsked(CScript* script, const CScriptPassVars& record, int index);
    // The file line of the op at index, which every error of the op is followed by.
    int32_t LineOf(int index) const;
    // The general operations of the op at index, for values the fast paths do not take, and the
    // errors of ops: each names the op's line after any error it logs.
    [[gnu::noinline]] void SetSlowly(CScript& script, const CScriptOp& op, int index);
    [[gnu::noinline]] void ModifySlowly(CScript& script, const CScriptOp& op, int index);
    [[gnu::noinline]] bool CompareSlowly(CScript& script, const CScriptOp& op, int index) const;
    [[gnu::cold, gnu::noinline]] void ReportMissingTarget(const CScript& script, const CScriptOp& op, int index) const;
    [[gnu::cold, gnu::noinline]] void ReportUnhandled(const CScript& script, const CScriptOp& op, int index) const;
    // A call statement of Wait whose argument is an int: sets the wait as the call would and is
    // true; false (nothing done) for any other argument, which the call itself handles.
    // Inline in the run of the ops (defined beside it).
    [[gnu::always_inline]] inline bool WaitFromOp(CScript* script, const CScriptOp& op, int index);
    // An assignment of a call's result, of a callee to look for on each pass or of a native.
    void RunAssignCall(CScript* script, const CScriptStep& step, int index);
    void RunAssignNative(CScript* script, const CScriptStep& step, int index);
    // Assigns the result of the call the record was filled for to the step's target.
    [[gnu::always_inline]] inline void AssignResult(CScript* script, const CScriptStep& step,
                                                    const CScriptPassVars& record);
    // The resumption has run all its ops: the run stops before op index and goes on from there
    // on the script's next step; at is the op it was stopped at (the goto or the call whose
    // work spent the share), whose line the budget's line names. Always true (the run stopped).
    [[gnu::cold, gnu::noinline]] bool StopUntilNextStep(CScript* script, int index, int at);
    // A wait the script asked for (a Wait, or a native that waits for an event).
    void WaitAsAsked(CScript* script, int ms, int index);
};
