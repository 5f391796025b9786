#pragma once
// Script functions of the weather, the lightning bolts, the zone and the terrain: loading
// weather files and zones, fades and flashes, and points and heights of the zone.
#include "script/script_pass_vars.h"

// How many random draws the random-point functions make before they give up.
inline constexpr int kRandomPointDraws = 5000;

void func_EntWeatherLoad(CScriptPassVars* pv);
void func_EntWeatherFade(CScriptPassVars* pv);
void func_EntWeatherFlash(CScriptPassVars* pv);
void func_EnteLightningSetFollow(CScriptPassVars* pv);
void func_ZoneLoad(CScriptPassVars* pv);
void func_GetGroundHeight(CScriptPassVars* pv);
void func_GetRandomPointInZone(CScriptPassVars* pv);
void func_GetRandomPointInSubZone(CScriptPassVars* pv);
void func_IsPositionValid(CScriptPassVars* pv);
