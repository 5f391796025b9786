#pragma once
// Call records for calling a native function's handler directly, without a script.
#include "script/script_pass_vars.h"
#include "scriptlib/function_index.h"

// A call record as the interpreter builds it: the first argument the id, every other one of
// its declared type (ints name the other thing, for the functions that take two ids).
void FillCall(CScriptPassVars* pv, const ScriptFunctionInfo& info, int id, int other_id);
