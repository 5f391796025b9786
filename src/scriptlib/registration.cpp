/*
 * Registers the script functions of the function index into script 0 at start-up, and holds the
 * helpers that handlers share. Add3DFunctions walks the index in steps 2, 3, 4 and 5, one step per
 * RegisterIndexedFunctions call, with the Ent and UI calls placed between them. The helpers look
 * up the thing named by a call's first parameter and log that function's own bad-id message, add
 * created things to the thing list, name them and broadcast kills. Every helper reads the engine
 * and the thing list through g_app and copes when they are missing.
 */
#include "scriptlib/registration.h"

#include <cmath>
#include <string>

#include "scene/thing.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "scriptlib/function_index.h"
#include "shell/app_context.h"
#include "shell/log.h"

namespace {

bool EngineReady() {
    // Registration needs both the engine and an active script 0; either one missing logs the
    // message and stops the caller.
    if (!g_app.p_script_engine || !g_app.p_script_engine->IsScriptActive(0)) {
        LogError("Scripting engine not initted, can't add 3d functions.");
        return false;
    }
    return true;
}

}  // namespace

// Scans the whole index on every call and keeps only entries of this step that have a handler.
// Each one gets its own heap CScriptPassVars that carries its parameter and result types. Only
// functions that AddFunction accepts (a result of 0 or more) are counted.
int RegisterIndexedFunctions(int step) {
    CScript* global = g_app.p_script_engine ? g_app.p_script_engine->FindScript(0) : nullptr;
    if (!global) return 0;
    int registered = 0;
    const ScriptFunctionInfo* index = ScriptFunctionIndex();
    for (size_t k = 0; k < ScriptFunctionIndexSize(); ++k) {
        const ScriptFunctionInfo& info = index[k];
        if (info.step != step || !info.handler) continue;
        auto* pass_vars = new CScriptPassVars();
        // At most nine parameters get a type: an entry with a parm_count of 12 types only var[0]
        // to var[8].
        for (int p = 0; p < info.parm_count && p < 9; ++p) pass_vars->var[p].SetType(info.parms[p]);
        pass_vars->var_return.SetType(info.result);
        // GetScriptName shows -1 as "(no script)".
        pass_vars->i_script = -1;
        if (global->AddFunction(info.name, info.handler, pass_vars) >= 0) ++registered;
    }
    return registered;
}

// Each sub-call checks EngineReady again, so each also works when called on its own. After this
// call, steps 2 to 5 are registered in step order.
void Add3DFunctions() {
    if (!EngineReady()) return;
    RegisterIndexedFunctions(2);
    Add3DFunctionsEnt();
    RegisterIndexedFunctions(4);
    Add3DFunctionsUI();
    // The two script globals are declared only after every function of steps 2 to 5 has been
    // added.
    CScript* global = g_app.p_script_engine->FindScript(0);
    global->AddVar("g_i_last_choice", VAR_INT);
    global->AddVar("g_st_last_string", VAR_WCHAR);
}

void Add3DFunctionsEnt() {
    if (!EngineReady()) return;
    RegisterIndexedFunctions(3);
}

void Add3DFunctionsUI() {
    if (!EngineReady()) return;
    RegisterIndexedFunctions(5);
}

// A null list counts as nothing to kill. The type argument limits which things take the message.
bool KillThingsOfType(CThingList* list, int type) {
    if (!list) return true;
    int msg = kMsgKill;
    list->BroadcastMessage(&msg, nullptr, type);
    return true;
}

const char* GetScriptName(int index) {
    CScriptEngine* engine = g_app.p_script_engine;
    // -1 is checked before the engine, so it gets its text even without an engine.
    if (index == -1) return "(no script)";
    CScript* script = engine ? engine->FindScript(index) : nullptr;
    return script ? script->st_path : "?";
}

CThing* FindThingById(int32_t id) { return g_app.p_thing_list ? g_app.p_thing_list->FindById(id) : nullptr; }

CThing* FindThingForCall(CScriptPassVars* pv, const char* function_name) {
    CThing* thing = FindThingById(pv->var[0].GetInt());
    if (!thing) LogBadIdForCall(pv, function_name);
    return thing;
}

void LogBadIdForCall(CScriptPassVars* pv, const char* function_name) {
    const ScriptFunctionInfo* info = FindScriptFunctionInfo(function_name);
    // The prefix is the index's bad_id_prefix when it is not empty, and the function name
    // otherwise. An unknown function falls back to kFirstParm: for "Foo" and id 7 it logs "Foo>
    // first parm 7 is invalid.".
    const char* prefix = info && info->bad_id_prefix[0] ? info->bad_id_prefix : function_name;
    const ScriptBadIdForm form = info ? info->bad_id_form : kFirstParm;
    const int32_t id = pv->var[0].GetInt();
    switch (form) {
    case kIntInvalid: LogError("%s> Int %d is invalid.", prefix, id); break;
    case kIntInScript: LogError("%s> Int %d is invalid in script %s.", prefix, id, GetScriptName(pv->i_script)); break;
    case kGotBadId: LogError("%s got a bad id.", prefix); break;
    // kFirstParm and kNoId log the same text.
    case kFirstParm:
    case kNoId: LogError("%s> first parm %d is invalid.", prefix, id); break;
    }
}

// The result is set before any delete, so a script whose thing was refused (or had no list) reads
// -1. A null thing skips AddThing and ends as -1 too.
CThing* AddCreatedThingToList(CScriptPassVars* pv, CThing* thing) {
    int32_t id = -1;
    if (thing && g_app.p_thing_list) id = g_app.p_thing_list->AddThing(thing);
    SetIntResult(pv, id);
    if (id == -1) {
        delete thing;
        thing = nullptr;
    }
    return thing;
}

bool NameCreatedThing(CThing* thing, const CScriptVarBase& name) {
    const std::string text = NarrowParm(name);
    // The comparison is strict: with MAX_THING_NAME at 32, a 31-byte name is set and a 32-byte one
    // is refused.
    if (int32_t(text.size()) < MAX_THING_NAME) {
        thing->SetName(text.c_str());
        return true;
    }
    LogError("%s is too long a thing name. %d is the max.", text.c_str(), MAX_THING_NAME);
    return false;
}

bool ThingListDeleting() { return g_app.p_thing_list && g_app.p_thing_list->b_deleting; }
