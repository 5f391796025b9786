/*
 * Holds one loaded script: its code (possibly shared), its variables with their name tables, a run
 * record for each function, and one wait slot. New variables take a place from the account, and
 * Clear gives back one place for each variable. A wait is set by SetWait. Update or RunPendingNow
 * then reaches RunWaiting, which starts the run through the engine, or directly through Go when
 * there is no engine.
 */
#include "script/script.h"

#include <cstring>
#include <string>

#include "script/script_account.h"
#include "script/script_engine.h"
#include "script/script_names.h"
#include "script/script_text.h"
#include "shell/helpers.h"
#include "shell/log.h"


CScript::CScript() { Clear(); }

CScript::~CScript() { Clear(); }

// Called by both the constructor and the destructor. It gives the script fresh code of its own and
// drops its variables, wait and owed work.
void CScript::Clear() {
    v_function_runs.clear();
    p_code = std::make_shared<CScriptCode>();
    if (p_account) p_account->Give(ScriptRow::Variables, int64_t(v_vars.size()));
    v_vars.clear();
    map_var_hash.clear();
    map_var_shared.clear();
    b_waiting = false;
    v_owed.clear();
}

// Shared code is not changed, since other scripts run it too. Because ownership of pass_vars was
// taken, it is deleted on refusal.
int CScript::AddFunction(const char* name, ScriptHandler handler, CScriptPassVars* pass_vars) {
    if (p_code->b_shared) {
        LogError("Function %s not added to script %s: its code is shared with other scripts.", name, st_path);
        delete pass_vars;
        return -1;
    }
    return p_code->AddFunction(name, handler, pass_vars);
}

void CScript::AddFunctionRuns(size_t function) {
    // The count is the larger of the number of functions and function + 1. For example, with 3
    // functions and index 5 the table grows to 6 entries.
    const size_t count = p_code->v_functions.size() > function ? p_code->v_functions.size() : function + 1;
    while (v_function_runs.size() < count) v_function_runs.push_back(std::make_unique<CScriptFunctionRun>());
}

int CScript::AddVar(const char* name, int type) {
    // Taken before it is made: a refused variable takes no memory.
    if (p_account && !p_account->Take(ScriptRow::Variables)) return -1;
    return EnterVar(name, type);
}

// The name is made upper-case into 32 bytes. A taken name returns its existing index and gives
// back the place the caller took from the account.
int CScript::EnterVar(const char* name, int type) {
    char upper[32];
    ScriptNameFromNarrow(name, upper);
    const int found = FindVar(upper);
    if (found != -1) {
        LogMsg("Var %s already exists in slot %d. (%s)", upper, found, st_path);
        if (p_account) p_account->Give(ScriptRow::Variables);
        return found;
    }
    auto var = std::make_unique<CScriptVar>();
    std::memcpy(var->st_name, upper, sizeof upper);
    var->SetValue(type, 0, 0, nullptr);
    const int index = int(v_vars.size());
    v_vars.push_back(std::move(var));
    ScriptEnterName(map_var_hash, map_var_shared, v_vars, upper, index, "Var");
    return index;
}

int CScript::FindVar(const char* name) const { return ScriptFindName(map_var_hash, map_var_shared, v_vars, name); }

int CScript::FindVarW(const char16_t* name) const { return FindVarW(name, ScriptTextLength(name)); }

int CScript::FindVarW(const char16_t* name, size_t length) const {
    char upper[32];
    ScriptNameFromWide(name, length, upper);
    return FindVar(upper);
}

bool CScript::RunFunctionByName(const char* name, CScriptPassVars* pass_vars) {
    const int index = FindFunction(name);
    if (index == -1) {
        LogError("Unable to locate function %s in script %s.", name, st_path);
        return false;
    }
    GetFunction(index)->Run(this, pass_vars, 0);
    return true;
}

// The new wait takes the serial that was set aside for it. Without an engine, the next serial is
// this one + 1; for example, 7 leaves 8 ready.
void CScript::SetWait(int ms, int function, int op) {
    b_waiting = true;
    i_wait_function = function;
    i_wait_op = op;
    u_wait_serial = u_next_wait_serial;
    u_next_wait_serial = g_script_engine_self ? g_script_engine_self->NewWaitSerial() : u_wait_serial + 1;
    timer_wait.SetInterval(ms);
}

bool CScript::RunWaiting() {
    // Cleared before the run, so a wait that the run sets stays pending.
    b_waiting = false;
    // Through the engine, as every run from outside the script: it goes on now when the step
    // has work left for it, and is owed otherwise.
    if (g_script_engine_self) {
        g_script_engine_self->StartRun(this, OwedRun{i_wait_function, i_wait_op, false});
    } else {
        Go(OwedRun{i_wait_function, i_wait_op, false});
    }
    return true;
}

// An unknown function index does nothing. A fresh run starts at op 0 with empty pass vars; a
// continuation goes on from its op with none.
void CScript::Go(const OwedRun& run) {
    CScriptFunction* function = GetFunction(run.i_function);
    if (!function) return;
    if (run.b_fresh) {
        CScriptPassVars pass_vars;
        function->Run(this, &pass_vars, 0);
    } else {
        function->Run(this, nullptr, run.i_op);
    }
}

bool CScript::RunPendingNow() {
    if (!b_waiting) return false;
    return RunWaiting();
}

bool CScript::RunPendingNow(uint64_t wait_serial) {
    // A serial whose wait has since been replaced, or has already run, does nothing.
    if (!IsWaitPending(wait_serial)) return false;
    return RunWaiting();
}

size_t CScript::SavedVarsSize() const {
    // Must match what SaveVars writes.
    size_t size = 4;  // the end value
    for (const auto& var : v_vars) size += var->SavedSize();
    return size;
}

bool CScript::SaveVars(FILE* file) const {
    for (const auto& var : v_vars) var->Save(file);
    const uint8_t end[4] = {0xE8, 0x03, 0, 0};
    // The result reports only whether the four end bytes were written.
    return std::fwrite(end, 1, 4, file) == 4;
}
