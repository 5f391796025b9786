#include "script/script_account.h"

#include <functional>
#include <string_view>

#include "script/script.h"
#include "script/script_charge.h"
#include "shell/key_binding.h"
#include "shell/log.h"

namespace {

// What memory one variable takes: the variable, its place in the script's table and its entry
// in the name table.
constexpr int64_t kVarBytes = int64_t(sizeof(CScriptVar) + sizeof(void*) + 48);
// A script slot: the script, its wait timer and tables, and the first block of its deque of
// owed runs, which the library takes at once.
constexpr int64_t kScriptBytes = int64_t(sizeof(CScript) + 512);

// The same error from one script line in one step: written this many times, then counted.
constexpr int64_t kRepeatedLinesWritten = 10;
// A line held back is still formatted and looked up: a tenth of writing one.
constexpr int64_t kOpsPerLineHeldBack = kScriptOpsPerLogLine / 10;
// The text of a held-back line quoted in the line that counts them.
constexpr size_t kQuotedTextBytes = 160;

}  // namespace

CScriptAccount::CScriptAccount()
    : terms_{{
          // The bound of the thing list: a zone holds a few thousand things and fifty thousand
          // spinning items still run; a picture thing takes some 2.5 KB.
          {"things", 100000, 0, nullptr, kScriptOpsPerThingMade, 2560},
          // Each thing may have a script, and pictures, keys and dialogs have theirs.
          {"scripts", 131072, 0, nullptr, kScriptOpsPerScriptMade, kScriptBytes},
          // Some 300 MB: the season's scripts hold a few thousand between them.
          {"script variables", 2000000, 0, nullptr, kScriptOpsPerVarMade, kVarBytes},
          // The season binds two keys; a mod binds a few more each time it starts.
          {"key bindings to scripts", 1024, 16, "a key", kScriptOpsPerKeyBound, int64_t(sizeof(CKeyBinding))},
          // In bytes, a texture's texels (the season holds some 6 MB); what a loader decodes is
          // charged as work where it is decoded.
          {"bytes of loaded resources", int64_t(1) << 30, 0, nullptr, 0, 1},
          // Lines hold no memory once written; the log files have a bound of their own.
          {"log lines", 0, kRepeatedLinesWritten, "a script line in one step", kScriptOpsPerLogLine, 0},
          {"owed runs", int64_t(1) << 20, 64, "a script", kScriptOpsPerRunOwed, int64_t(sizeof(CScript::OwedRun))},
      }} {}

void CScriptAccount::ChargeWork(int64_t ops) {
    if (ops <= 0) return;
    i_work_done += ops;
    if (p_at_work) {
        // Paid at once: a loop of calls that each charge meets its budget at its next check.
        p_at_work->i_ops_left -= ops;
        p_at_work->i_paid_work += ops;
    }
}

void CScriptAccount::SayFull(ScriptRow row) {
    Row& r = rows_[Index(row)];
    ++r.refusals;
    if (r.said_full) return;
    r.said_full = true;
    const ScriptRowTerms& t = terms_[Index(row)];
    LogError("The game holds %lld %s, the most it may; new %s are refused until some are gone.",
             static_cast<long long>(t.bound), t.name, t.name);
}

bool CScriptAccount::Take(ScriptRow row, int64_t units) {
    Row& r = rows_[Index(row)];
    const ScriptRowTerms& t = terms_[Index(row)];
    // Asking is work whether or not it is granted: a loop that is refused still pays.
    ChargeWork(t.ops * units);
    if (t.bound > 0 && r.held + units > t.bound) {
        SayFull(row);
        return false;
    }
    r.held += units;
    if (r.held > r.peak) r.peak = r.held;
    return true;
}

bool CScriptAccount::TakeEach(ScriptRow row, int64_t held_by_holder, const char* holder, bool* said, int64_t units) {
    const ScriptRowTerms& t = terms_[Index(row)];
    if (t.bound_each > 0 && held_by_holder + units > t.bound_each) {
        ChargeWork(t.ops * units);
        ++rows_[Index(row)].refusals;
        if (!*said) {
            *said = true;
            LogError("%s holds %lld %s, the most %s may hold; more are refused.", holder,
                     static_cast<long long>(t.bound_each), t.name, t.holder);
        }
        return false;
    }
    return Take(row, units);
}

void CScriptAccount::Hold(ScriptRow row, int64_t units) {
    // Not charged: it is the engine's own keeping of a run the script has already paid for.
    Row& r = rows_[Index(row)];
    r.held += units;
    if (r.held > r.peak) r.peak = r.held;
}

void CScriptAccount::Give(ScriptRow row, int64_t units) {
    Row& r = rows_[Index(row)];
    const ScriptRowTerms& t = terms_[Index(row)];
    // An account made after some were taken (a test's engine) gets back what it never gave.
    r.held = r.held > units ? r.held - units : 0;
    // Said again each time the row fills anew, once it has gone well below its bound (a tenth).
    if (r.said_full && r.held < t.bound - t.bound / 10) r.said_full = false;
}

bool CScriptAccount::AdmitLine(const char* script_path, int32_t line, const char* text, bool error) {
    const std::string_view body(text);
    if (!error) {
        // A script's own messages are its maker's to write as often as it likes, at their cost.
        ChargeLine(body.size());
        return true;
    }
    const std::string_view path(script_path ? script_path : "");
    const uint64_t key = std::hash<std::string_view>{}(path) * 1000003u ^ std::hash<std::string_view>{}(body) ^
                         (uint64_t(uint32_t(line)) << 1);
    LineTally& tally = line_tallies_[key];
    if (tally.written == 0 && tally.held_back == 0) {
        tally.script_path.assign(path);
        tally.line = line;
        tally.text.assign(body.substr(0, kQuotedTextBytes));
    }
    if (tally.written < terms_[Index(ScriptRow::LogLines)].bound_each) {
        ++tally.written;
        ChargeLine(body.size());
        return true;
    }
    ++tally.held_back;
    ++rows_[Index(ScriptRow::LogLines)].refusals;
    ChargeWork(kOpsPerLineHeldBack);
    return false;
}

void CScriptAccount::ChargeLine(size_t bytes) {
    // Written twice (the log file and stderr), after the date is formatted.
    ChargeWork(terms_[Index(ScriptRow::LogLines)].ops + int64_t(2 * bytes / kScriptBytesPerOp));
}

void CScriptAccount::NewStep() {
    if (line_tallies_.empty()) return;
    // Taken out first: the lines below are written outside any script line.
    std::unordered_map<uint64_t, LineTally> tallies;
    tallies.swap(line_tallies_);
    for (const auto& [key, tally] : tallies) {
        if (tally.held_back == 0) continue;
        LogError("(File: %s - Line %d) wrote \"%s\" %lld more times in one step; those lines were not written.",
                 tally.script_path.c_str(), int(tally.line), tally.text.c_str(),
                 static_cast<long long>(tally.held_back));
    }
}
