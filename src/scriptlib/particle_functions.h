#pragma once
// Script functions that drive a particle emitter made by CreateParticle: pausing its emission,
// its kill timer, and whether its particles live in its own frame.
#include "script/script_pass_vars.h"

void func_ParticleSetPause(CScriptPassVars* pv);
void func_ParticleKillTimer(CScriptPassVars* pv);
void func_ParticleSetFrameFollow(CScriptPassVars* pv);
