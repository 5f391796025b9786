#pragma once
// The one script engine: the table of script slots (slot 0 is the global script with every
// native function and every global variable), loading, running and the resource archives.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/script.h"
#include "shell/log_once.h"
#include "shell/zip_archive.h"

class CScriptLineSite;
class CScriptParse;

class CScriptEngine {
public:
    CScriptEngine();
    virtual ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    int NewScript();
    // Reads and parses a UTF-16 script into the slot; index, or -1 (the caller frees the slot).
    int LoadScript(const char* path, int index);
    // Parses text already in memory (the lines of a UTF-16 file) into the slot.
    void ParseLines(const std::vector<std::u16string>& lines, const char* path, int index);
    // The largest script file read, in bytes: a script is a few thousand lines at most.
    static constexpr uint32_t kMaxScriptFileBytes = 4u << 20;
    CScript* GetScript(int index);
    bool CheckScript(int index);
    bool IsScriptActive(int index) const {
        return index >= 0 && size_t(index) < v_scripts.size() && v_scripts[size_t(index)] != nullptr;
    }
    // True when the script exists, whether or not it has the function.
    bool RunFunction(int index, const char* name);
    void KillScript(int index);
    void KillAllScripts();
    int GetParmCount(int script, int function);
    bool SaveScriptVars(int index, FILE* file);
    bool LoadScriptVars(int index, FILE* file);
    bool OpenResourceZip(const char* path);
    int CountActiveScripts() const;
    void LogScripts() const;
    void AddBuiltinFunctions();

    // The interpreter's lookups: null for anything out of range or empty, without a message.
    CScript* FindScript(int index) const {
        return index >= 0 && size_t(index) < v_scripts.size() ? v_scripts[size_t(index)].get() : nullptr;
    }
    CScriptFunction* FindFunction(int script, int function) const {
        CScript* s = FindScript(script);
        return s ? s->GetFunction(function) : nullptr;
    }

    std::vector<std::unique_ptr<CScript>> v_scripts;
    CZipArchive zip_resource;
    CZipArchive zip_main;

    // Serials of script waits, engine-wide and never reused (see ScriptWaitToken).
    uint64_t u_last_wait_serial = 0;
    uint64_t NewWaitSerial() { return ++u_last_wait_serial; }

    // Nesting of running script functions (see CScriptFunction::kMaxCallDepth).
    int32_t i_call_depth = 0;
    // The innermost script line at work, while it is (see CScriptLineSite).
    CScriptLineSite* p_line_site = nullptr;
    // Ops a script may run in one step before it is stopped until the next: a script that
    // never waits must not hold the whole game. Every run of the script in the step spends
    // from it, whoever started the run, and so does the work done for it by the functions it
    // calls: the ops of other scripts' functions and what natives charge (see ScriptChargeWork).
    static constexpr int32_t kDefaultOpBudget = 100000;
    int32_t i_op_budget = kDefaultOpBudget;
    // The game step under way; a script's budget is refilled at its first run in a new step.
    uint64_t u_step = 0;
    void BeginStep() { ++u_step; }
    // All work done so far, in ops: the ops of every script run and the work natives charged.
    // A call's share is the difference over the call.
    int64_t i_work_done = 0;
    void ChargeWork(int64_t ops) {
        if (ops > 0) i_work_done += ops;
    }
    // The output buffer of string expansion, reused by every expansion.
    std::u16string expand_buffer;
    // Strings cut to the longest a script string may be: a script that meets the bound once
    // usually meets it on every pass, and one line says so.
    CLogOnce text_cut_log;
    // Call records of the calls in progress, one per nesting level, reset after each call:
    // a call builds no record of its own on the hot path.
    std::vector<std::unique_ptr<CScriptPassVars>> v_record_pool;
    int32_t i_records_in_use = 0;
    // Ops of deleted functions, reset, for the next parse: a script's ops are most of the memory
    // a parse takes, and scripts are loaded and killed all game long (every scripted item).
    // Giving them back to the heap each time lets the heap shrink and grow again, and the
    // pages it gets back come zeroed from the system, which costs more than the parse.
    static constexpr size_t kMaxSpareOps = 4096;
    std::vector<std::unique_ptr<CScriptOp>> v_spare_ops;
    std::unique_ptr<CScriptOp> TakeOp();
    void GiveBackOps(std::vector<std::unique_ptr<CScriptOp>>& ops);

private:
    friend class CScriptFunction;
    void DeleteScript(int index);
    // Points the parse at the slot, which takes the path; false when the slot holds no script.
    bool StartParse(CScriptParse& parse, const char* path, int index);
};

extern CScriptEngine* g_script_engine_self;

// Work a native does for the script that called it (text copied, things made, files read), in
// ops: the caller's budget pays it as it pays for its own ops, so that a loop of heavy calls
// meets the budget as a loop of statements does.
inline void ScriptChargeWork(int64_t ops) {
    if (g_script_engine_self) g_script_engine_self->ChargeWork(ops);
}
// Bytes of text copied or files read that cost one op: about what an op itself costs.
inline constexpr int64_t kScriptBytesPerOp = 64;
inline void ScriptChargeBytes(size_t bytes) { ScriptChargeWork(int64_t(bytes / kScriptBytesPerOp)); }
// One thing made: its construction, its resources and its place in the thing list. A start
// script making hundreds of things in one go stays inside one step's budget.
inline constexpr int64_t kScriptOpsPerThingMade = 100;
