#pragma once
// The one account of what scripts make and write. Every kind of thing a script can make or ask
// for is a row: the work it costs, in ops, is charged to the script at work as it is made (see
// ScriptBudget), what it holds in memory while it lives is counted, and each row has one bound
// with one line that says it is met. A row bounds what all scripts hold together; some rows
// also bound what one holder may hold (the runs one script owes, the bindings of one key, the
// lines one script line writes in a step), with a line of their own that the holder says once.
// A resource of a new kind is a new row here, not a new hole.
//
// The work side is the account too: every op a script runs and every charge adds to the work
// done, of which the step's and the frame's bounds are taken; the script at work pays at once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class CScript;

enum class ScriptRow : uint8_t {
    Things,       // the things of the thing list (items, pictures, sounds, effects)
    Scripts,      // script slots
    Variables,    // the variables of every script
    KeyBindings,  // keys bound to scripts
    Resources,    // the bytes of the textures loaded and made
    LogLines,     // lines written to the log while a script line is at work
    OwedRuns,     // runs scripts owe (stopped by the budget, or asked for meanwhile)
};
inline constexpr size_t kScriptRowCount = 7;

// What a row costs and how far it goes.
struct ScriptRowTerms {
    // Plural, for its lines: "things".
    const char* name;
    // The most held at once, all scripts together; 0 for no bound of its own.
    int64_t bound;
    // The most one holder may hold, and what the holder is ("a script"); 0 for none.
    int64_t bound_each;
    const char* holder;
    // The work of making one, charged to the script at work.
    int64_t ops;
    // What one takes in memory while held, in bytes.
    int64_t bytes;
};

class CScriptAccount {
public:
    CScriptAccount();

    // ---- Work ----
    // All work done so far, in ops: the ops of every script run and every charge. The step's
    // and the frame's share are the difference since they began.
    int64_t i_work_done = 0;
    int64_t i_step_start_work = 0;
    int64_t i_frame_start_work = 0;
    // The script whose ops run now: it pays for what is charged meanwhile (what its calls copy,
    // the things and files made and read for it, the lines written for it).
    CScript* p_at_work = nullptr;
    void ChargeWork(int64_t ops);
    int64_t StepWork() const { return i_work_done - i_step_start_work; }
    int64_t FrameWork() const { return i_work_done - i_frame_start_work; }

    // ---- Rows ----
    // Takes `units` of the row for the script at work and charges their work: false, with the
    // row's line once until the row is well below its bound again, when the bound would be
    // passed (nothing is taken then).
    bool Take(ScriptRow row, int64_t units = 1);
    // The same for a holder that holds `held_by_holder` of the row now; past its own bound the
    // holder's line is said once, while *said is false (the holder keeps it, and clears it when
    // it is below its bound again). `holder` names it ("Script script\x.c", "Key f9").
    bool TakeEach(ScriptRow row, int64_t held_by_holder, const char* holder, bool* said, int64_t units = 1);
    // Counts what cannot be refused (the rest of a run under way), bound or not.
    void Hold(ScriptRow row, int64_t units = 1);
    void Give(ScriptRow row, int64_t units = 1);
    int64_t Held(ScriptRow row) const { return rows_[Index(row)].held; }
    int64_t HeldBytes(ScriptRow row) const { return rows_[Index(row)].held * terms_[Index(row)].bytes; }
    int64_t Peak(ScriptRow row) const { return rows_[Index(row)].peak; }
    // Refusals since the account began (a load that made part of its variables before one was
    // refused fails whole).
    uint64_t Refusals(ScriptRow row) const { return rows_[Index(row)].refusals; }
    const ScriptRowTerms& Terms(ScriptRow row) const { return terms_[Index(row)]; }
    // Tests and benchmarks set bounds of their own.
    ScriptRowTerms& MutableTerms(ScriptRow row) { return terms_[Index(row)]; }

    // ---- Lines ----
    // A line about to be written while the script line `site` (its file and line) is at work:
    // charged to the script at work, and false when the same line has come from that script line
    // this many times in the step already (then it is counted, not written).
    bool AdmitLine(const char* script_path, int32_t line, const char* text, bool error);
    // A line written for a script that passed no admission (the "(File: ... - Line N)" after an
    // error): charged as written.
    void ChargeLine(size_t bytes);
    // A new step: for each script line whose lines were held back in the last one, one line says
    // how many.
    void NewStep();

private:
    static size_t Index(ScriptRow row) { return static_cast<size_t>(row); }
    void SayFull(ScriptRow row);

    struct Row {
        int64_t held = 0;
        int64_t peak = 0;
        uint64_t refusals = 0;
        bool said_full = false;
    };
    std::array<ScriptRowTerms, kScriptRowCount> terms_;
    std::array<Row, kScriptRowCount> rows_{};

    // The lines of this step by script line and text.
    struct LineTally {
        std::string script_path;
        int32_t line = 0;
        std::string text;
        int64_t written = 0;
        int64_t held_back = 0;
    };
    std::unordered_map<uint64_t, LineTally> line_tallies_;
};
