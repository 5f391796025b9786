#pragma once
// Work a native does for the script that called it (text copied, things made, files read and
// decoded, zones built), in ops: the caller's budget pays it as it pays for its own ops, so a
// loop of heavy calls meets the budget as a loop of statements does, and a step's work stays
// bounded however heavy the calls. Each rate is what the work was measured to cost against
// an op of the interpreter (bench/script_bench.cpp, bench/budget_bench.cpp), so that a
// step's budget is about the same span of time whatever its scripts do.
#include <cstddef>
#include <cstdint>

#include "script/script_account.h"

void ScriptChargeWork(int64_t ops);
// What a script makes, through the engine's account (see CScriptAccount): false, with the
// row's line, when the row is full. With no engine there is no script to charge, and nothing
// is bounded.
bool ScriptAccountTake(ScriptRow row, int64_t units = 1);
// The engine's account; null without an engine.
CScriptAccount* ScriptAccount();
void ScriptAccountGive(ScriptRow row, int64_t units = 1);

// A call of a function, native or the script's own: the call record filled and cleared, the
// call and its return, beside what the callee does.
inline constexpr int32_t kScriptOpsPerCall = 10;
// Bytes of text copied that cost one op: a native that takes a text converts it, character by
// character, as well as copying it.
inline constexpr int64_t kScriptBytesPerOp = 2;
void ScriptChargeBytes(size_t bytes);
// A file opened and read whole for a script (a script, a model, an item or weather file), and
// the bytes of it read and parsed that cost one op.
inline constexpr int64_t kScriptOpsPerFileOpened = 10000;
inline constexpr int64_t kScriptFileBytesPerOp = 8;
void ScriptChargeFileRead(size_t bytes);
// One thing made: its construction and its place in the thing list (what it loads is charged
// as it loads).
inline constexpr int64_t kScriptOpsPerThingMade = 5000;
// One line of a script parsed into its ops, beside its bytes.
inline constexpr int64_t kScriptOpsPerLineParsed = 600;
// One variable made: its name entered, its value set (the line that declares it is charged
// as it is parsed).
inline constexpr int64_t kScriptOpsPerVarMade = 100;
// One script slot made: the script, its tables and its code record (what it loads is charged
// as it loads).
inline constexpr int64_t kScriptOpsPerScriptMade = 1000;
// One key bound to a script: the keys parsed and the binding made, beside its script's load.
inline constexpr int64_t kScriptOpsPerKeyBound = 500;
// One run owed: its place in the script's list.
inline constexpr int64_t kScriptOpsPerRunOwed = 10;
// One tile of a zone read and built into terrain, with its cells.
inline constexpr int64_t kScriptOpsPerZoneTile = 400;
// One texel of an image decoded, converted, filtered into its smaller levels and uploaded.
inline constexpr int64_t kScriptOpsPerTexel = 8;
void ScriptChargeTexels(uint64_t texels);
// One lookup of a name in a resource archive (the archive's names are indexed once).
inline constexpr int64_t kScriptOpsPerArchiveLookup = 500;
// The file a new resource name opens found and told apart from others (opened, its identity
// taken), so that one file is one resource; and each directory read, and each of its entries,
// to match a name written in another case than the file's (bench/resource_bench.cpp).
inline constexpr int64_t kScriptOpsPerFileIdentified = 6000;
inline constexpr int64_t kScriptOpsPerDirectoryRead = 10000;
inline constexpr int64_t kScriptOpsPerEntryRead = 300;
// One line written to the log: its date and time formatted, and written to the log file and to
// stderr (its bytes besides, see CScriptAccount::ChargeLine).
inline constexpr int64_t kScriptOpsPerLogLine = 2000;
