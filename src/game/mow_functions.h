#pragma once
// The game's own script functions: the mowing dialogs, the player's mower, money and
// reputation, saving and loading, the version, the mod directories and the maker's page.
#include "script/script_pass_vars.h"

// Registers them into script 0 (after the engine's functions); nothing without a script engine.
void AddMowFunctions();

void func_DialogSetStyleMow(CScriptPassVars* pv);
void func_DialogSetStyleLoad(CScriptPassVars* pv);
void func_MoneySet(CScriptPassVars* pv);
void func_MoneyGet(CScriptPassVars* pv);
void func_MoneyMod(CScriptPassVars* pv);
void func_ReputationSet(CScriptPassVars* pv);
void func_ReputationGet(CScriptPassVars* pv);
void func_ReputationMod(CScriptPassVars* pv);
void func_SaveGame(CScriptPassVars* pv);
void func_LoadGame(CScriptPassVars* pv);
void func_GetSaveDescription(CScriptPassVars* pv);
void func_LaunchKestruneSite(CScriptPassVars* pv);
void func_GetVersionFloat(CScriptPassVars* pv);
void func_EntPicBrandVersion(CScriptPassVars* pv);
void func_GetModCount(CScriptPassVars* pv);
void func_GetModName(CScriptPassVars* pv);
void func_ModRun(CScriptPassVars* pv);
void func_CreateEntMower(CScriptPassVars* pv);
void func_EntMowerSetPower(CScriptPassVars* pv);
void func_EntMowerSetHealth(CScriptPassVars* pv);
void func_EntMowerSetSpeed(CScriptPassVars* pv);
void func_MowSetHeightBlowUp(CScriptPassVars* pv);
// SetMowedTile, SetMowerClippings and MowSetDrunk: kept for old scripts, they do nothing.
void func_MowNothing(CScriptPassVars* pv);
