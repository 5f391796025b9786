#pragma once
// One loaded script: the code it runs (its functions, which other scripts loaded from the same
// file share), its own variables (script-wide) with their name table, and the single wait slot.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/script_code.h"
#include "script/script_function.h"
#include "script/script_var.h"
#include "script/script_wait.h"
#include "shell/timer.h"

class CScriptAccount;

// What a script's runs of one of its functions keep between ops: where a run called by another
// of its functions returns to, and the steps it runs, decoded for the script's variables.
struct CScriptFunctionRun {
    int32_t i_return_function = -1;
    int32_t i_return_op = 0;
    std::vector<CScriptStep> v_steps;
};

class CScript {
public:
    CScript();
    ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Takes ownership of pass_vars (which may be null for no parameters). The new index, or -1
    // (with a log line) when the script runs code it shares with others.
    int AddFunction(const char* name, ScriptHandler handler, CScriptPassVars* pass_vars);
    // The variable's index (an existing one's, when the name is taken), or -1 when the account
    // refuses more variables.
    int AddVar(const char* name, int type);
    // The same for a variable whose place the caller has taken from the account already.
    int EnterVar(const char* name, int type);
    // The name must already be upper-case.
    int FindVar(const char* name) const;
    int FindFunction(const char* name) const { return p_code->FindFunction(name); }
    // Any case; converted like every name of script text.
    int FindVarW(const char16_t* name) const;
    int FindVarW(const char16_t* name, size_t length) const;
    // Null for an index outside the table.
    CScriptVar* GetVar(int index) const {
        return index >= 0 && size_t(index) < v_vars.size() ? v_vars[size_t(index)].get() : nullptr;
    }
    CScriptFunction* GetFunction(int index) const { return p_code->GetFunction(index); }
    const std::vector<std::unique_ptr<CScriptFunction>>& Functions() const { return p_code->v_functions; }
    // False (with a log line) when the script has no such function.
    bool RunFunctionByName(const char* name, CScriptPassVars* pass_vars);
    void Clear();

    bool SaveVars(FILE* file) const;
    // The bytes SaveVars writes.
    size_t SavedVarsSize() const;
    // Refuses a damaged file with a log line and changes nothing then.
    bool LoadVars(FILE* file);

    // The account its variables are held in (the engine's); none for a script of its own.
    CScriptAccount* p_account = nullptr;
    // Never reused, engine-wide: a slot taken again holds another script.
    uint64_t u_serial = 0;
    // The new wait takes the serial the script had ready for it (see ScriptWaitToken).
    void SetWait(int ms, int function, int op);
    // Inline: the thing that owns the script asks on every step. A wait's time that passes
    // while the script still owes work stopped by the budget is taken once that work is done, as
    // it would have been had the work run in one go.
    bool Update() {
        if (!b_waiting) return false;
        if (timer_wait.IsReady() && v_owed.empty()) RunWaiting();
        return true;
    }
    bool RunPendingNow();
    // The same, only while the wait pending is the one of that serial.
    bool RunPendingNow(uint64_t wait_serial);
    bool IsWaitPending(uint64_t wait_serial) const { return b_waiting && u_wait_serial == wait_serial; }

    // Never null: a new script has code of its own, which a load may swap for shared code.
    std::shared_ptr<CScriptCode> p_code;
    std::vector<std::unique_ptr<CScriptVar>> v_vars;
    // What this script's runs of each function keep between ops, by function index. Each is
    // held on its own, so that a run keeps its entry while calls add others.
    CScriptFunctionRun& RunOf(int function) {
        if (size_t(function) >= v_function_runs.size()) [[unlikely]]
            AddFunctionRuns(size_t(function));
        return *v_function_runs[size_t(function)];
    }
    std::vector<std::unique_ptr<CScriptFunctionRun>> v_function_runs;
    char st_path[256] = "?";
    int32_t i_index = 0;
    CTimer timer_wait;
    bool b_waiting = false;
    int32_t i_wait_function = 0;
    int32_t i_wait_op = 0;
    // The serial of the wait in the slot, and the one the next wait set will take.
    uint64_t u_wait_serial = 0;
    uint64_t u_next_wait_serial = 0;
    std::unordered_map<uint32_t, int32_t> map_var_hash;
    // The names behind hashes marked -1 (shared by several names), with their first index.
    std::unordered_map<std::string, int32_t> map_var_shared;

    // Runs of this script's functions in progress; a kill asked for meanwhile waits for them.
    int32_t i_run_depth = 0;
    bool b_kill_pending = false;
    // Ops the script may still run in this step (what the engine gave it at its first run in
    // the step, which u_budget_step names), and whether running out has been logged since the
    // script last waited.
    int64_t i_ops_left = 0;
    int64_t i_ops_given = 0;
    uint64_t u_budget_step = ~uint64_t(0);
    bool b_out_of_ops_logged = false;
    // What this script has paid, all told: the ops it ran itself, and the work others did for
    // its calls (other scripts' ops, what natives charged). What a call's work was beyond what
    // was paid during it is taken from the budget once, when the call ends. With their values
    // when the step's budget was given, for the stop's line.
    int64_t i_own_ops = 0;
    int64_t i_paid_work = 0;
    int64_t i_own_ops_at_step = 0;
    int64_t i_paid_work_at_step = 0;
    // What it had paid when it last waited or ended its runs: a script stopped only because
    // the step's shared work is spent is no runaway, and says nothing.
    int64_t i_paid_at_rest = 0;
    int64_t Paid() const { return i_own_ops + i_paid_work; }
    // It waits, or has ended its runs owing none: a stretch of work ends, and what it made
    // meanwhile pays for itself from now on, as it does once it rests itself.
    void Rest() {
        i_paid_at_rest = Paid();
        ++u_rests;
        i_payer = -1;
    }
    uint64_t u_rests = 0;
    // The maker that pays for this script's work (see CScriptEngine::PayerOf): its slot, serial
    // and rests when this script was made.
    int32_t i_payer = -1;
    uint64_t u_payer_serial = 0;
    uint64_t u_payer_rests = 0;

    // Work the budget made the script owe, in the order it is to be done: runs stopped where
    // they were, and runs asked for (an owner's MAIN after ONCREATE, a key's, a click's) while
    // an earlier one is still owed. The engine goes on with it at the next step (see
    // CScriptEngine::BeginStep), whoever owns the script.
    struct OwedRun {
        int32_t i_function = 0;
        int32_t i_op = 0;
        bool b_fresh = false;  // a run from op 0 with an empty call record; else a continuation
    };
    std::deque<OwedRun> v_owed;
    // Runs `run`'s function: from its start with an empty call record, or on from its op.
    void Go(const OwedRun& run);
    // Where a stop made while owed work is done goes: before what was owed after it.
    size_t u_owed_insert = 0;
    bool b_doing_owed = false;
    // The entry of the engine's queue that stands for this script (see u_last_owed_serial), and
    // whether it is in the queue of runs put off.
    uint64_t u_owed_serial = 0;
    bool b_put_off = false;
    // Past the bound of its owed runs, said once until it owes none.
    bool b_owed_refused_said = false;
    // Its owner has gone and its ONKILL goes on: it goes once that is done.
    bool b_ending = false;

private:
    bool RunWaiting();
    // Entries for every function of the code, and at least up to that index.
    void AddFunctionRuns(size_t function);
};
