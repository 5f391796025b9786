/*
 * Declares the physics script handlers. Each one reads its arguments from pv->var, and the two
 * getters write their result back into the same pv. Every definition first finds the thing by the
 * call's id and returns without effect when none matches.
 */
#pragma once
// Script functions that tune and push the physics of entities.
#include "script/script_pass_vars.h"

void func_EntSetGroundFriction(CScriptPassVars* pv);
void func_EntSetBounce(CScriptPassVars* pv);
void func_EntSetPhysics(CScriptPassVars* pv);
void func_EntSetCollisionType(CScriptPassVars* pv);
void func_EntSetRadiusMod(CScriptPassVars* pv);
void func_EntSetSpeed(CScriptPassVars* pv);
void func_EntSetMaxSpeed(CScriptPassVars* pv);
void func_EntSetTurnSpeed(CScriptPassVars* pv);
void func_EntSetSkid(CScriptPassVars* pv);
void func_EntSetWallBounce(CScriptPassVars* pv);
void func_EntSetSpecial(CScriptPassVars* pv);
void func_EntSetBounceSound(CScriptPassVars* pv);
void func_EntForceMod(CScriptPassVars* pv);
void func_EntForceSet(CScriptPassVars* pv);
void func_EntForceGet(CScriptPassVars* pv);
void func_EntVelocityGet(CScriptPassVars* pv);
