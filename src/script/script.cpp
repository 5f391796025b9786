#include "script/script.h"

#include <cstring>
#include <string>

#include "script/script_engine.h"
#include "script/script_text.h"
#include "shell/helpers.h"
#include "shell/log.h"

namespace {

// Enters a new name in a hash map; a hash that two names share is marked -1 and those names
// are found by their full names from then on (the hash is weak: short names often share it).
template <typename T>
void EnterHash(std::unordered_map<uint32_t, int32_t>& map, std::unordered_map<std::string, int32_t>& by_name,
               const std::vector<std::unique_ptr<T>>& items, const char* name, int index, const char* what) {
    const uint32_t hash = uint32_t(HashString(name));
    auto it = map.find(hash);
    if (it == map.end()) {
        map.emplace(hash, index);
        return;
    }
    if (it->second != -1) {
        LogMsg("%s %s already hashed. (hashed parsing for this won't be available) (%lu)", what, name,
               static_cast<unsigned long>(hash));
        by_name.emplace(items[size_t(it->second)]->st_name, it->second);
        it->second = -1;
    }
    by_name.emplace(name, index);  // keeps the first index of a name entered twice
}

template <typename T>
int FindByName(const std::unordered_map<uint32_t, int32_t>& map, const std::unordered_map<std::string, int32_t>& by_name,
               const std::vector<std::unique_ptr<T>>& items, const char* name) {
    auto it = map.find(uint32_t(HashString(name)));
    if (it == map.end()) return -1;  // every name is entered, so an unknown hash is no name of ours
    if (it->second >= 0) {
        // A hit is confirmed by the name: another name with the same hash is not this one.
        return std::strcmp(items[size_t(it->second)]->st_name, name) == 0 ? it->second : -1;
    }
    auto named = by_name.find(name);
    return named == by_name.end() ? -1 : named->second;
}

}  // namespace

CScript::CScript() { Clear(); }

CScript::~CScript() { Clear(); }

void CScript::Clear() {
    v_functions.clear();
    v_vars.clear();
    map_var_hash.clear();
    map_function_hash.clear();
    map_var_shared.clear();
    map_function_shared.clear();
    b_waiting = false;
    v_owed.clear();
}

int CScript::AddFunction(const char* name, ScriptHandler handler, CScriptPassVars* pass_vars) {
    auto function = std::make_unique<CScriptFunction>();
    ScriptNameFromNarrow(name, function->st_name);
    function->p_handler = handler;
    function->p_pass_vars.reset(pass_vars);
    function->p_script = this;
    function->i_index = int32_t(v_functions.size());
    function->i_return_function = -1;
    const int index = function->i_index;
    v_functions.push_back(std::move(function));
    EnterHash(map_function_hash, map_function_shared, v_functions, v_functions.back()->st_name, index, "Func");
    return index;
}

int CScript::AddVar(const char* name, int type) {
    char upper[32];
    ScriptNameFromNarrow(name, upper);
    const int found = FindVar(upper);
    if (found != -1) {
        LogMsg("Var %s already exists in slot %d. (%s)", upper, found, st_path);
        return found;
    }
    auto var = std::make_unique<CScriptVar>();
    std::memcpy(var->st_name, upper, sizeof upper);
    var->SetValue(type, 0, 0, nullptr);
    const int index = int(v_vars.size());
    v_vars.push_back(std::move(var));
    EnterHash(map_var_hash, map_var_shared, v_vars, upper, index, "Var");
    return index;
}

int CScript::FindVar(const char* name) const { return FindByName(map_var_hash, map_var_shared, v_vars, name); }

int CScript::FindFunction(const char* name) const {
    return FindByName(map_function_hash, map_function_shared, v_functions, name);
}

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
    v_functions[size_t(index)]->Run(pass_vars, 0);
    return true;
}

void CScript::SetWait(int ms, int function, int op) {
    b_waiting = true;
    i_wait_function = function;
    i_wait_op = op;
    u_wait_serial = u_next_wait_serial;
    u_next_wait_serial = g_script_engine_self ? g_script_engine_self->NewWaitSerial() : u_wait_serial + 1;
    timer_wait.SetInterval(ms);
}

bool CScript::RunWaiting() {
    b_waiting = false;
    CScriptFunction* function = GetFunction(i_wait_function);
    if (function) function->Run(nullptr, i_wait_op);
    return true;
}

bool CScript::RunPendingNow() {
    if (!b_waiting) return false;
    return RunWaiting();
}

bool CScript::RunPendingNow(uint64_t wait_serial) {
    if (!IsWaitPending(wait_serial)) return false;
    return RunWaiting();
}

size_t CScript::SavedVarsSize() const {
    size_t size = 4;  // the end value
    for (const auto& var : v_vars) size += var->SavedSize();
    return size;
}

bool CScript::SaveVars(FILE* file) const {
    for (const auto& var : v_vars) var->Save(file);
    const uint8_t end[4] = {0xE8, 0x03, 0, 0};
    return std::fwrite(end, 1, 4, file) == 4;
}
