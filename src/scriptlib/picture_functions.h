#pragma once
// Script functions that drive pictures after they are made: text and its colour, the number
// or clock timer, its trigger and the wait for its value, layers, meters and the trigger of
// a text field.
#include "script/script_pass_vars.h"

void func_EntPicSetTrigger(CScriptPassVars* pv);
void func_EntSetLayer(CScriptPassVars* pv);
void func_EntSetFastText(CScriptPassVars* pv);
void func_EntSetPicTimer(CScriptPassVars* pv);
void func_WaitForPicTimer(CScriptPassVars* pv);
void func_EntGetPicTime(CScriptPassVars* pv);
void func_EntSetPicTime(CScriptPassVars* pv);
void func_EntSetPicTextColor(CScriptPassVars* pv);
void func_EntMeterMod(CScriptPassVars* pv);
void func_EntMeterSet(CScriptPassVars* pv);
void func_EntMeterGet(CScriptPassVars* pv);
void func_EntPicInputSetTrigger(CScriptPassVars* pv);
