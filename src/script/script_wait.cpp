/*
 * Turns script slots into wait tokens and back by looking each script up in the engine. A slot the
 * engine cannot find counts as having no wait.
 */
#include "script/script_wait.h"

#include "script/script_engine.h"

ScriptWaitToken NextWaitOf(const CScriptEngine& engine, int32_t script) {
    const CScript* s = engine.FindScript(script);
    if (!s) return {};
    return {script, s->u_next_wait_serial};
}

ScriptWaitToken PendingWaitOf(const CScriptEngine& engine, int32_t script) {
    const CScript* s = engine.FindScript(script);
    if (!s || !s->b_waiting) return {};
    return {script, s->u_wait_serial};
}

bool IsWaitPending(const CScriptEngine& engine, const ScriptWaitToken& wait) {
    const CScript* s = engine.FindScript(wait.i_script);
    return s && s->IsWaitPending(wait.u_serial);
}

bool WakeWait(CScriptEngine& engine, ScriptWaitToken* wait) {
    // Copied first because the next line clears *wait, and the lookup below must still see the
    // slot and serial.
    const ScriptWaitToken token = *wait;
    *wait = ScriptWaitToken();
    CScript* s = engine.FindScript(token.i_script);
    return s && s->RunPendingNow(token.u_serial);
}
