#pragma once
// Script functions that connect a script to a scripted item's script: its reactions to the
// mower and running any of its functions.
#include "script/script_pass_vars.h"

void func_SetOnHit(CScriptPassVars* pv);
void func_SetOnTouch(CScriptPassVars* pv);
void func_EntRunFunction(CScriptPassVars* pv);
