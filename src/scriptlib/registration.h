#pragma once
// Binding the engine's functions into script 0, and the conventions every handler shares: the
// lookup of a thing by id with its message, the steps of creating functions, blocking
// functions and the kill rules.
#include <cstdint>

#include "scene/thing.h"
#include "script/script_native.h"
#include "script/script_pass_vars.h"

class CThingList;

// Wait, in milliseconds, of the functions that block a script until an event.
inline constexpr int32_t WAIT_FOREVER_MS = 200000000;
// Names given to new things by script functions must be shorter than this.
inline constexpr int32_t MAX_THING_NAME = 32;

// Start-up registration, in this order: the built-ins are already in script 0 (the engine's
// constructor), then Add3DFunctions (which calls the two below at their points and declares
// g_i_last_choice and g_st_last_string), then the game's AddMowFunctions.
void Add3DFunctions();
void Add3DFunctionsEnt();
void Add3DFunctionsUI();
// Registers, in index order, the functions of one step of the index that have a handler; the
// number registered. The game's AddMowFunctions registers step 7 with it.
int RegisterIndexedFunctions(int step);

// Sends the kill message (2) to every thing of the type; always true.
bool KillThingsOfType(CThingList* list, int type);
// The path of the script in a slot, for messages: "(no script)" for -1 (the calling script of
// a call on the right side of an assignment), "?" for a slot that holds none.
const char* GetScriptName(int index);

// The thing whose id is the call's first parameter; null, after the function's own message
// (from the index), when no thing has it. Killed things not yet deleted are found too.
CThing* FindThingForCall(CScriptPassVars* pv, const char* function_name);
// FindById on the thing list, without a message (null without a list).
CThing* FindThingById(int32_t id);
// The thing of that id when it is of class T; null otherwise, without a message (for the
// second id of the functions that take two).
template <class T>
T* FindThingAs(int32_t id) {
    return dynamic_cast<T*>(FindThingById(id));
}
// The function's own message for the call's first parameter, as FindThingForCall logs it.
void LogBadIdForCall(CScriptPassVars* pv, const char* function_name);
// The thing of the call's first parameter when it is of class T; any other thing is refused
// with the same message as an id that no thing has (the function would otherwise drive it as
// something it is not).
template <class T>
T* FindThingOfClassForCall(CScriptPassVars* pv, const char* function_name) {
    T* typed = FindThingAs<T>(pv->var[0].GetInt());
    if (!typed) LogBadIdForCall(pv, function_name);
    return typed;
}

// Creating functions: adds the thing to the list and sets the id (or -1) as the int result.
// The list owns the thing afterwards; when the list refuses it, it is deleted here and null is
// returned, so the caller never goes on with it.
CThing* AddCreatedThingToList(CScriptPassVars* pv, CThing* thing);
template <class T>
T* AddCreatedThing(CScriptPassVars* pv, T* thing) {
    return AddCreatedThingToList(pv, thing) ? thing : nullptr;
}
// Names the thing from a parameter when the name is shorter than MAX_THING_NAME, otherwise
// logs "%s is too long a thing name. %d is the max." and keeps the thing's own name (false).
bool NameCreatedThing(CThing* thing, const CScriptVarBase& name);

// While the thing list deletes every thing (shutdown), the kill functions do nothing.
bool ThingListDeleting();

