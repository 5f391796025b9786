#pragma once
// Script functions of the interface's fonts and of the keyboard: font slots and fast fonts,
// waiting for any key, the keys bound to virtual keys, and keys that run scripts.
#include "script/script_pass_vars.h"

void func_FontSet(CScriptPassVars* pv);
void func_AddFastFont(CScriptPassVars* pv);
void func_WaitForKey(CScriptPassVars* pv);
void func_VKeyToString(CScriptPassVars* pv);
void func_VKeySet(CScriptPassVars* pv);
void func_BindKeyToScript(CScriptPassVars* pv);
