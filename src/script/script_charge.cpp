/*
 * Passes natives' work charges and row takes to the engine's account through g_script_engine_self.
 * With no engine, charges are dropped and every take is granted. Bytes, file reads and texels
 * become ops at the header's rates, using integer arithmetic.
 */
#include "script/script_charge.h"

#include "script/script_engine.h"

void ScriptChargeWork(int64_t ops) {
    if (g_script_engine_self) g_script_engine_self->account.ChargeWork(ops);
}

// The integer division rounds down: 1 byte costs 0 ops, and 5 bytes cost 5/2 = 2.
void ScriptChargeBytes(size_t bytes) { ScriptChargeWork(int64_t(bytes / kScriptBytesPerOp)); }

void ScriptChargeFileRead(size_t bytes) {
    // For example, an 80-byte file costs 10000 + 80/8 = 10010 ops.
    ScriptChargeWork(kScriptOpsPerFileOpened + int64_t(bytes / kScriptFileBytesPerOp));
}

void ScriptChargeTexels(uint64_t texels) { ScriptChargeWork(int64_t(texels) * kScriptOpsPerTexel); }

bool ScriptAccountTake(ScriptRow row, int64_t units) {
    return !g_script_engine_self || g_script_engine_self->account.Take(row, units);
}

void ScriptAccountGive(ScriptRow row, int64_t units) {
    if (g_script_engine_self) g_script_engine_self->account.Give(row, units);
}

CScriptAccount* ScriptAccount() { return g_script_engine_self ? &g_script_engine_self->account : nullptr; }
