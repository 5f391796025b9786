#pragma once
// Work a native does for the script that called it (text copied, things made, files read and
// decoded, zones built), in ops: the caller's budget pays it as it pays for its own ops, so a
// loop of heavy calls meets the budget as a loop of statements does, and a step's work stays
// bounded however heavy the calls. Each rate is what the work was measured to cost against
// an op of the interpreter (bench/script_bench.cpp, bench/budget_bench.cpp), so that a
// step's budget is about the same span of time whatever its scripts do.
#include <cstddef>
#include <cstdint>

void ScriptChargeWork(int64_t ops);

// Bytes of text copied or of a file read that cost one op.
inline constexpr int64_t kScriptBytesPerOp = 64;
void ScriptChargeBytes(size_t bytes);
// One thing made: its construction and its place in the thing list (what it loads is charged
// as it loads).
inline constexpr int64_t kScriptOpsPerThingMade = 100;
// One line of a script parsed into its ops, beside its bytes.
inline constexpr int64_t kScriptOpsPerLineParsed = 100;
// One tile of a zone read and built into terrain, with its cells.
inline constexpr int64_t kScriptOpsPerZoneTile = 100;
// One texel of an image decoded, converted, filtered into its smaller levels and uploaded.
inline constexpr int64_t kScriptTexelsPerOp = 4;
void ScriptChargeTexels(uint64_t texels);
// One lookup of a name in a resource archive.
inline constexpr int64_t kScriptOpsPerArchiveLookup = 50;
