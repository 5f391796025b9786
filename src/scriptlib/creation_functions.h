#pragma once
// Script functions that make new things, add them to the thing list and return their ids.
#include "script/script_pass_vars.h"

void func_CreateEntPic(CScriptPassVars* pv);
void func_CreateEntPicMeter(CScriptPassVars* pv);
void func_CreateEntButton(CScriptPassVars* pv);
void func_CreatePicInput(CScriptPassVars* pv);
void func_CreateEntMouse(CScriptPassVars* pv);
void func_CreateDialog(CScriptPassVars* pv);
void func_CreateDialogChoice(CScriptPassVars* pv);
void func_CreateConversation(CScriptPassVars* pv);
void func_CreateParticle(CScriptPassVars* pv);
void func_CreateLightning(CScriptPassVars* pv);
void func_CreateEntWeather(CScriptPassVars* pv);
void func_CreateEntScript(CScriptPassVars* pv);
void func_CreateScriptFunction(CScriptPassVars* pv);
void func_CreateEntityFromTemplate(CScriptPassVars* pv);
