#pragma once
// The calling side of the functions that block a script until an event (a key, a dialog's OK,
// a choice, a picture's timer value).
#include <cstdint>

#include "script/script_pass_vars.h"

// Sets the wait result and gives the calling script, which the waking object is to keep. A call
// on the right side of an assignment names no script: it is logged and false is returned, and
// the caller hands nothing over (the waking object would otherwise hold -1 in place of a script
// it may already be keeping).
bool BlockCallingScript(CScriptPassVars* pv, const char* function_name, int32_t* script);
