#include "scriptlib/particle_functions.h"

#include "particles/particle_emitter.h"
#include "scriptlib/registration.h"

// Ids of things that are no emitter are refused like ids that no thing has.

void func_ParticleSetPause(CScriptPassVars* pv) {
    auto* emitter = FindThingOfClassForCall<CParticleEmitter>(pv, "ParticleSetPause");
    if (emitter) emitter->b_paused = pv->var[1].GetInt() != 0 ? 1 : 0;
}

void func_ParticleKillTimer(CScriptPassVars* pv) {
    auto* emitter = FindThingOfClassForCall<CParticleEmitter>(pv, "ParticleKillTimer");
    if (emitter) emitter->SetKillTimer(pv->var[1].GetInt());
}

void func_ParticleSetFrameFollow(CScriptPassVars* pv) {
    auto* emitter = FindThingOfClassForCall<CParticleEmitter>(pv, "ParticleSetFrameFollow");
    if (emitter) emitter->b_frame_follow = pv->var[1].GetInt() != 0 ? 1 : 0;
}
