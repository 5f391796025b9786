#pragma once
// Script functions that attach the camera to a thing and set how fast the free camera eases
// toward its target position, tilt and heading.
#include "script/script_pass_vars.h"

void func_CameraSetFollow(CScriptPassVars* pv);
void func_CameraSetLerp(CScriptPassVars* pv);
void func_CameraSetDirLerp(CScriptPassVars* pv);
