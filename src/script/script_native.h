#pragma once
// Registering native functions into a script (script 0 for every native of the program) and
// the helpers their handlers share.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "script/script_pass_vars.h"

class CScript;

// Makes the call record with the declared types (at most nine parameters, the rest none) and
// adds the function; the function's index, or -1.
int RegisterNative(CScript* script, const char* name, ScriptHandler handler, std::initializer_list<int> parms,
                   int result);

// Whether every number and vector among the first `count` values of a call is finite; otherwise
// false after one line naming the function and the parameter. Every call of a native passes
// through it before the handler runs, whatever the declared types: a setter given NaN or
// infinity would keep it for good and spread it to whatever is measured against it (a fade at
// NaN speed turns the view black), so the call is refused and nothing is changed. Inline, as
// every call of a native passes it: only numbers and vectors are looked at further.
inline bool NativeParmsFinite(const CScriptPassVars& record, int count, const char* function_name);
// Whether one number or vector of a call, the k-th from 0, is finite; otherwise false after the
// line.
bool NativeParmFinite(const CScriptVarBase& value, int k, const char* function_name);

inline bool NativeParmsFinite(const CScriptPassVars& record, int count, const char* function_name) {
    for (int k = 0; k < count && k < 9; ++k) {
        const int type = record.var[k].i_type;
        if ((type == VAR_FLOAT || type == VAR_VECTOR3) && !NativeParmFinite(record.var[k], k, function_name))
            return false;
    }
    return true;
}

// A parameter's text narrowed to ANSI ("" when the argument is no string).
std::string NarrowParm(const CScriptVarBase& value);

// The language's Wait: a wait of the first parameter's ms. A call statement of it with an int
// sets the script's wait straight from the op (see CScriptFunction::RunCallStatement).
void func_Wait(CScriptPassVars* pv);
void func_LogError(CScriptPassVars* pv);

// Results.
void SetIntResult(CScriptPassVars* pv, int32_t v);
void SetFloatResult(CScriptPassVars* pv, float f);
void SetWaitResult(CScriptPassVars* pv, int32_t ms);
void SetVectorResult(CScriptPassVars* pv, float x, float y, float z);
void SetTextResult(CScriptPassVars* pv, const char16_t* text);
void SetNarrowTextResult(CScriptPassVars* pv, const char* text);
