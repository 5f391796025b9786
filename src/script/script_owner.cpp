/*
 * Ties one script slot to an owner id. Load makes the slot, sets its i_my_id and loads the file.
 * Step runs the start functions once and then updates the script. Kill ends the slot.
 */
#include "script/script_owner.h"

#include "script/script_engine.h"

bool CScriptOwner::Load(const char* path) {
    Kill();
    const int slot = p_engine->NewScript();
    if (slot < 0) return false;
    CScript* script = p_engine->FindScript(slot);
    // Added before the file is loaded, so the file's code finds i_my_id when its lines are parsed.
    const int my_id = script->AddVar("i_my_id", VAR_INT);
    if (CScriptVar* var = script->GetVar(my_id)) var->SetInt(i_id);
    if (p_engine->LoadScript(path, slot) == -1) {
        p_engine->KillScript(slot);
        return false;
    }
    i_script = slot;
    b_started = false;
    return true;
}

void CScriptOwner::Step() {
    if (i_script == -1) return;
    // The first step only runs the start functions; Update begins on the next step.
    if (!b_started) {
        b_started = true;
        p_engine->RunFunction(i_script, "ONCREATE");
        p_engine->RunFunction(i_script, "MAIN");
        return;
    }
    if (CScript* script = p_engine->FindScript(i_script)) script->Update();
}

void CScriptOwner::Kill() {
    if (i_script == -1) return;
    const int slot = i_script;
    // Cleared first, so the owner holds no script from here on, even while EndScript runs.
    i_script = -1;
    if (p_engine->IsScriptActive(slot)) p_engine->EndScript(slot);
}

bool CScriptOwner::IsWaiting() const {
    CScript* script = i_script == -1 ? nullptr : p_engine->FindScript(i_script);
    return script && (script->b_waiting || !script->v_owed.empty());
}
