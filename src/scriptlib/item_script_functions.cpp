#include "scriptlib/item_script_functions.h"

#include <string>

#include "scriptlib/registration.h"
#include "shell/log.h"
#include "world/ent_item.h"

void func_SetOnHit(CScriptPassVars* pv) {
    if (auto* item = FindThingOfClassForCall<CEntItem>(pv, "SetOnHit")) item->b_on_hit = pv->var[1].GetInt() != 0 ? 1 : 0;
}

void func_SetOnTouch(CScriptPassVars* pv) {
    if (auto* item = FindThingOfClassForCall<CEntItem>(pv, "SetOnTouch")) item->b_on_touch = pv->var[1].GetInt() != 0 ? 1 : 0;
}

// The function runs at once, inside the caller's call; a wait in it fills the item's own wait
// slot, so the caller is not delayed.
void func_EntRunFunction(CScriptPassVars* pv) {
    auto* item = FindThingOfClassForCall<CEntItem>(pv, "EntRunFunction");
    if (!item) return;
    if (!pv->var[1].GetWString()) {
        LogError("EntRunFunction - Cannot run %s's script, was sent NULL for the func name.", item->GetName());
        return;
    }
    const std::string name = NarrowParm(pv->var[1]);
    item->RunFunction(name.c_str());
}
