/*
 * Declares the handlers defined in thing_functions.cpp. Each one reads its parameters from the
 * call's CScriptPassVars var[] slots and writes any result back into it.
 */
#pragma once
// Script functions that find, name, pause, link and kill things.
#include "script/script_pass_vars.h"

void func_EntKill(CScriptPassVars* pv);
void func_EntKillByName(CScriptPassVars* pv);
void func_EntKillAll(CScriptPassVars* pv);
void func_EntKillAllPics(CScriptPassVars* pv);
void func_EntKillAllItems(CScriptPassVars* pv);
void func_EntGetExist(CScriptPassVars* pv);
void func_EntGetByName(CScriptPassVars* pv);
void func_EntGetRandomByName(CScriptPassVars* pv);
void func_EntGetName(CScriptPassVars* pv);
void func_EntSetName(CScriptPassVars* pv);
void func_EntSetFollow(CScriptPassVars* pv);
void func_SetPauseLevel(CScriptPassVars* pv);
void func_GetPauseLevel(CScriptPassVars* pv);
void func_EntSetPauseLevel(CScriptPassVars* pv);
void func_EntGetPauseLevel(CScriptPassVars* pv);
void func_EntSetIgnoreKill(CScriptPassVars* pv);
