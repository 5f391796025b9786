#pragma once
// The index of every script function name: registration step, declared parameter and result
// types, the message form for an id that no thing has, and the handler. A function is
// registered (into script 0) when its handler is set; the families set theirs here as they are
// built.
#include <cstddef>
#include <cstdint>

#include "script/script_pass_vars.h"

// How a by-id function reports an id that no thing has.
enum ScriptBadIdForm : int8_t {
    kNoId = 0,      // the first parameter is not a thing id
    kIntInvalid,    // "<prefix>> Int %d is invalid."
    kFirstParm,     // "<prefix>> first parm %d is invalid."
    kIntInScript,   // "<prefix>> Int %d is invalid in script %s." (EntKill)
    kGotBadId,      // "<prefix> got a bad id." (the dialog styles)
};

struct ScriptFunctionInfo {
    const char* name;
    // 1 the engine's built-ins, 2 to 5 the blocks of Add3DFunctions (3 Add3DFunctionsEnt,
    // 5 Add3DFunctionsUI), 7 the game's AddMowFunctions.
    int8_t step;
    int8_t parm_count;
    int8_t parms[9];
    int8_t result;
    ScriptBadIdForm bad_id_form;
    const char* bad_id_prefix;
    ScriptHandler handler;  // null until the function's family is built
};

// In registration order.
const ScriptFunctionInfo* ScriptFunctionIndex();
size_t ScriptFunctionIndexSize();
// By name, without case; null for a name that is not in the index.
const ScriptFunctionInfo* FindScriptFunctionInfo(const char* name);
