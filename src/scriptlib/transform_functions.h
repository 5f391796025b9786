#pragma once
// Script functions that place and turn things: positions, headings, tilt, the camera's
// targets, facing other things, distances and 2D screen places.
#include "script/script_pass_vars.h"

void func_EntSetPosition(CScriptPassVars* pv);
void func_EntGetPosition(CScriptPassVars* pv);
void func_EntSetTargetPosition(CScriptPassVars* pv);
void func_EntSetDirection(CScriptPassVars* pv);
void func_EntGetDirection(CScriptPassVars* pv);
void func_EntSetTilt(CScriptPassVars* pv);
void func_EntSetTargetTilt(CScriptPassVars* pv);
void func_EntSetTargetDirection(CScriptPassVars* pv);
void func_EntFace(CScriptPassVars* pv);
void func_EntFaceAway(CScriptPassVars* pv);
void func_EntDistance(CScriptPassVars* pv);
void func_EntSetXY(CScriptPassVars* pv);
