#pragma once
// The calling side of the functions that block a script until an event (a key, a dialog's OK,
// a choice, a picture's timer value).
#include "script/script_pass_vars.h"
#include "script/script_wait.h"

// Sets the wait result and gives the wait that the calling script is about to start, which the
// waking object is to keep: it ends that wait, once. A call on the right side of an assignment
// names no script: it is logged and false is returned, and the caller hands nothing over (the
// waking object would otherwise drop a wait it may already be keeping).
bool BlockCallingScript(CScriptPassVars* pv, const char* function_name, ScriptWaitToken* wait);
