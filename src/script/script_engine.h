#pragma once
// The one script engine: the table of script slots (slot 0 is the global script with every
// native function and every global variable), loading, running and the resource archives.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "script/script.h"
#include "script/script_account.h"
#include "script/script_budget.h"
#include "script/script_code_cache.h"
#include "script/script_line_placer.h"
#include "shell/log_once.h"
#include "shell/zip_archive.h"

class CScriptParse;
class CTextParse;

class CScriptEngine {
public:
    CScriptEngine();
    virtual ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    // A free slot with a new script, or -1 (with the account's line) when the game holds as many
    // scripts as it may. The script made while another script's ops run is that one's making:
    // until either rests (waits, or ends its runs owing none), its work is paid out of its
    // maker's share (see PayerOf). Takes the same time however many scripts there are.
    int NewScript();
    // Reads and parses a UTF-16 script into the slot; index, or -1 (the caller frees the slot).
    // A file some script already runs the code of, unchanged, is not parsed again: a fresh
    // slot that holds the same variables as the one it was parsed into (an owner's id) runs
    // that code, with variables of its own.
    int LoadScript(const char* path, int index);
    // Parses text already in memory (the lines of a UTF-16 file) into the slot.
    void ParseLines(const std::vector<std::u16string>& lines, const char* path, int index);
    // The largest script file read, in bytes: a script is a few thousand lines at most.
    static constexpr uint32_t kMaxScriptFileBytes = 4u << 20;
    CScript* GetScript(int index);
    bool CheckScript(int index);
    // A script that is ending (its ONKILL goes on) is no longer active: nothing more is run in it.
    bool IsScriptActive(int index) const {
        return index >= 0 && size_t(index) < v_scripts.size() && v_scripts[size_t(index)] != nullptr &&
               !v_scripts[size_t(index)]->b_ending;
    }
    // True when the script exists, whether or not it has the function. While the script owes
    // work the budget stopped, the run is owed after it (ONCREATE ends before MAIN starts).
    bool RunFunction(int index, const char* name);
    // Ends the script as its owner goes: what it still owed is dropped, its ONKILL runs, and the
    // slot is freed once ONKILL is done. An ONKILL that the budget stops goes on at the next
    // steps first; one that cannot finish (it runs as long as a step's burst without waiting,
    // or the scripts are all stopped first) says so in one line.
    void EndScript(int index);
    // Frees the slot now (an ONKILL still going on is cut, with its line).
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
    CScriptCodeCache code_cache;
    // Script files parsed by LoadScript, all told (the loads that ran cached code parsed none).
    uint64_t u_files_parsed = 0;
    CZipArchive zip_resource;
    CZipArchive zip_main;

    // Serials of script waits, engine-wide and never reused (see ScriptWaitToken).
    uint64_t u_last_wait_serial = 0;
    uint64_t NewWaitSerial() { return ++u_last_wait_serial; }

    // Nesting of running script functions (see CScriptFunction::kMaxCallDepth).
    int32_t i_call_depth = 0;
    // The innermost script line at work, while it is, and what places the errors logged
    // meanwhile (see CScriptLineSite).
    CScriptLinePlacer line_placer;
    // Everything scripts make and write, and the work they do (see CScriptAccount).
    CScriptAccount account;
    // What scripts may do between two draws (see ScriptBudget). A script stopped by it owes
    // the rest of its run, which goes on at the next step: every run of the script in the step
    // spends from its share, whoever started the run, and so does the work done for it by the
    // functions it calls (the ops of other scripts' functions and what natives charge, see
    // ScriptChargeWork).
    ScriptBudget budget;
    // The game step under way; a script's budget is given afresh at its first run in a new step.
    uint64_t u_step = 0;
    // A frame's steps share one bound; the shell begins a frame before its steps.
    void BeginFrame() { account.i_frame_start_work = account.i_work_done; }
    // A new step: first the runs put off because the last step had no work left, each with a
    // fresh run's floor, in the order they were put off; then the runs the budget stopped, in
    // the order they stopped, sharing what the step gives them out evenly among the scripts that
    // owe them (a script's makings that owe work take what their maker leaves).
    void BeginStep();
    void ChargeWork(int64_t ops) { account.ChargeWork(ops); }
    // What is left of this step's work and this frame's, whichever is less (0 when spent).
    int64_t StepWorkLeft() const;
    // What a script's first run in the step may spend: up to a burst, leaving the step's last
    // part to the floors of the runs after it; 0 once all of it is spent.
    int64_t FreshRunShare() const;
    // Gives the script its share of the step when it has none yet (see PayerOf).
    void GiveStepShare(CScript* script);
    // The maker whose share pays for this script's work, while neither has rested since the
    // script was made; null when the script pays for itself.
    CScript* PayerOf(CScript& script);
    // A run from outside the script's own ops (an owner's, a key's, a wait that ends): it runs
    // now when the script has work left in this step and owes none, and is owed otherwise.
    void StartRun(CScript* script, const CScript::OwedRun& run);
    // Where an owed run waits its turn: stopped runs and runs asked for while a script owes
    // work share the step's pool; runs put off for want of the step's work go first next step.
    enum class OwedKind { Stopped, PutOff };
    // The script owes this run; it goes on at the next step (or after what it owed before).
    // `taken`: its place in the account is taken already.
    void OweRun(CScript* script, const CScript::OwedRun& run, OwedKind kind = OwedKind::Stopped, bool taken = false);
    // A run asked for while the script owes work: owed after it, within the bound of a script's
    // owed runs (a key held down on a script that never waits asks for a run on every press).
    void AskRun(CScript* script, const CScript::OwedRun& run, const char* name);
    // Scripts that owe work, in the order they are to go on: an entry counts while its serial
    // is the script's (a script killed, or gone on already, leaves a stale one behind).
    struct OwedEntry {
        int32_t i_script;
        uint64_t u_serial;
    };
    std::deque<OwedEntry> v_owed_queue;
    std::deque<OwedEntry> v_put_off_queue;
    uint64_t u_last_owed_serial = 0;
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

    // Serials of scripts, never reused: a slot taken again is another script.
    uint64_t u_last_script_serial = 0;
    // Free slots below v_scripts.size(), the last freed on top.
    std::vector<int32_t> v_free_slots;

private:
    friend class CScriptFunction;
    void DeleteScript(int index);
    // Does the work the script owes, while its share lasts; true when it owes none any more
    // (an ending script is then gone).
    bool DoOwedWork(CScript* script);
    // The share given for owed work in this step.
    void GiveOwedShare(CScript* script, int64_t share);
    // The runs put off, each with a floor, while the step has more than `keep` left.
    void RunPutOff(int64_t keep);
    // The runs stopped and asked for, sharing `pool`.
    void RunOwed(int64_t pool);
    // What a script's makings spent on their maker's share is taken from it.
    void PayBack(CScript* payer, int64_t spent);
    // Drops what the script owes (its entry in a queue goes stale).
    void DropOwed(CScript* script);
    // An ending script whose ONKILL is done goes.
    bool FinishIfEnded(CScript* script);
    // Frees the slot (once its run unwinds, when one is under way); `cut`, when set, says why
    // the script's ONKILL is cut short.
    void DeleteNow(int index, const char* cut);
    // Points the parse at the slot, which takes the path; false when the slot holds no script
    // or runs code other scripts share.
    bool StartParse(CScriptParse& parse, const char* path, int index);
    // Has the fresh script run the cached code of the text read; false when there is none.
    // refused is set when the account refuses its variables.
    bool RunCachedCode(CScript& script, const std::string& source, const CTextParse& reader, const char* path,
                       bool* refused);
    // Makes the code just parsed into the script the code later loads of the file run.
    void ShareParsedCode(CScript& script, std::string source, const CTextParse& reader, size_t vars_before);
};

extern CScriptEngine* g_script_engine_self;

#include "script/script_charge.h"
