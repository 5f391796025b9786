/*
 * Script handlers that find things by id or by name, and that kill, name, pause and link them.
 * Name searches walk the thing list through its shared iterator with GetNext. A search that stops
 * before GetNext returns null must call ResetIterator before it returns. The kill handlers only
 * set b_kill or broadcast the kill message and leave deletion to the list. EntKill, EntKillByName
 * and EntSetPauseLevel return at once while the list is deleting every thing.
 */
#include "scriptlib/thing_functions.h"

#include <string>

#include "platform/paths.h"
#include "scene/thing.h"
#include "scene/thing_list.h"
#include "scene/visual.h"
#include "scene/visual_multi.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/log.h"

namespace {

// The text searched for by name. A name of MAX_THING_NAME characters or more cannot be any
// thing's, so it matches nothing (rather than a shortened name matching another thing).
struct SearchName {
    // The parameter is narrowed once, when the search is built.
    explicit SearchName(const CScriptVarBase& parm) : text(NarrowParm(parm)) {}
    bool Usable() const { return int32_t(text.size()) < MAX_THING_NAME; }
    // Killed things still waiting for deletion never match. Names are compared without regard to
    // case.
    bool Matches(CThing* thing) const { return !thing->b_kill && platform::EqualNoCase(thing->GetName(), text.c_str()); }
    std::string text;
};

// Walks the list with its shared iterator; the first live thing of the name, the iterator
// reset behind it.
CThing* FirstLiveNamed(const SearchName& name) {
    CThingList* list = g_app.p_thing_list;
    if (!list || !name.Usable()) return nullptr;
    while (CThing* thing = list->GetNext()) {
        if (name.Matches(thing)) {
            // Reset before the early return; a walk that runs to the end stops on GetNext's null.
            list->ResetIterator();
            return thing;
        }
    }
    return nullptr;
}

}  // namespace

void func_EntKill(CScriptPassVars* pv) {
    if (ThingListDeleting()) return;
    // Only the flag is set here; the list deletes the thing later.
    if (CThing* thing = FindThingForCall(pv, "EntKill")) thing->b_kill = 1;
}

void func_EntKillByName(CScriptPassVars* pv) {
    if (ThingListDeleting()) return;
    // Only the first live thing of that name is killed, and a name that is too long kills nothing.
    if (CThing* thing = FirstLiveNamed(SearchName(pv->var[0]))) thing->b_kill = 1;
}

void func_EntKillAll(CScriptPassVars*) {
    // One broadcast per type, four in all. There is no deleting check here.
    for (int type : {kThingScriptedItem, kThingTextBox, kThingChoiceList, kThingPicture})
        KillThingsOfType(g_app.p_thing_list, type);
}

void func_EntKillAllPics(CScriptPassVars*) { KillThingsOfType(g_app.p_thing_list, kThingPicture); }

void func_EntKillAllItems(CScriptPassVars*) { KillThingsOfType(g_app.p_thing_list, kThingScriptedItem); }

// A missing id logs the function's message and gives 0.
void func_EntGetExist(CScriptPassVars* pv) { SetIntResult(pv, FindThingForCall(pv, "EntGetExist") ? 1 : 0); }

void func_EntGetByName(CScriptPassVars* pv) {
    CThing* thing = FirstLiveNamed(SearchName(pv->var[0]));
    SetIntResult(pv, thing ? thing->i_id : -1);
}

// Makes two passes: the first counts live matches and the second stops at the drawn one. With
// three live "guard" things and a draw of 2, it returns the second guard in list order.
void func_EntGetRandomByName(CScriptPassVars* pv) {
    const SearchName name(pv->var[0]);
    CThingList* list = g_app.p_thing_list;
    int32_t count = 0;
    if (list && name.Usable())
        while (CThing* thing = list->GetNext())
            if (name.Matches(thing)) ++count;
    // Also covers a missing list or a name that is too long.
    if (count == 0) {
        SetIntResult(pv, -1);
        return;
    }
    // The engine's shared draw: a script that seeds the stream picks the same things each run.
    const int32_t pick = RandomInt(1, count);
    int32_t seen = 0;
    while (CThing* thing = list->GetNext()) {
        if (name.Matches(thing) && ++seen == pick) {
            list->ResetIterator();
            SetIntResult(pv, thing->i_id);
            return;
        }
    }
    // Reached only when the second pass finds fewer matches than the first. No result is set then.
    LogMsg("Error in EntGetRandomByName, we should never get here.");
}

void func_EntGetName(CScriptPassVars* pv) {
    if (CThing* thing = FindThingForCall(pv, "EntGetName")) SetNarrowTextResult(pv, thing->GetName());
}

void func_EntSetName(CScriptPassVars* pv) {
    // The false from an over-long name is not passed on: the thing keeps its old name and the
    // message is logged.
    if (CThing* thing = FindThingForCall(pv, "EntSetName")) NameCreatedThing(thing, pv->var[1]);
}

void func_EntSetFollow(CScriptPassVars* pv) {
    CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntSetFollow");
    if (!visual) return;
    // The second id is looked up without a message, so the message for it is logged here.
    CVisual* parent = FindThingAs<CVisual>(pv->var[1].GetInt());
    if (!parent) {
        LogError("EntSetFollow> second parm %d is invalid.", pv->var[1].GetInt());
        return;
    }
    visual->SetParent(parent);
}

void func_SetPauseLevel(CScriptPassVars* pv) { g_app.i_pause_level = pv->var[0].GetInt(); }

void func_GetPauseLevel(CScriptPassVars* pv) { SetIntResult(pv, g_app.i_pause_level); }

void func_EntSetPauseLevel(CScriptPassVars* pv) {
    if (ThingListDeleting()) return;
    if (CThing* thing = FindThingForCall(pv, "EntSetPauseLevel")) thing->SetPauseLevel(pv->var[1].GetInt());
}

void func_EntGetPauseLevel(CScriptPassVars* pv) {
    if (CThing* thing = FindThingForCall(pv, "EntGetPauseLevel")) SetIntResult(pv, thing->i_pause_level);
}

void func_EntSetIgnoreKill(CScriptPassVars* pv) {
    // Any non-zero value is stored as 1. Only CVisualMulti things are accepted.
    if (auto* visual = FindThingOfClassForCall<CVisualMulti>(pv, "EntSetIgnoreKill"))
        visual->b_ignore_kill = pv->var[1].GetInt() != 0 ? 1 : 0;
}
