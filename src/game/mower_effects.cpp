/*
 * Makes the mower's particle emitters and later reaches them, the progress meter and the banner
 * only through the thing list: an emitter by the id CreateMowerEmitter returns, the meter and
 * banner by name. Each operation looks its thing up again before use, and 0 stands for no emitter,
 * so a call with a zero or stale id does nothing. Emitters start paused until
 * SetMowerEmitterPaused runs them.
 */
#include "game/mower_effects.h"

#include "game/ent_mower.h"
#include "particles/particle_emitter.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "ui/message.h"
#include "ui/pic_meter.h"

namespace {

// The emitter with the id, checked by class; a killed one counts as gone.
CParticleEmitter* FindEmitter(int32_t id) {
    CThing* thing = id && g_app.p_thing_list ? g_app.p_thing_list->FindById(id) : nullptr;
    if (!thing || thing->i_type != kThingParticleEmitter || thing->b_kill) return nullptr;
    return dynamic_cast<CParticleEmitter*>(thing);
}

}  // namespace

int32_t CreateMowerEmitter(CEntMower* mower, const char* pss_file, bool engine_smoke) {
    if (!g_app.p_thing_list) return 0;
    auto* emitter = new CParticleEmitter;
    const int32_t id = g_app.p_thing_list->AddThing(emitter);
    // On a failed add the emitter is freed here and 0 is returned, the id the lookups treat as no
    // emitter.
    if (id == -1) {
        delete emitter;
        return 0;
    }
    emitter->LoadScript(pss_file);
    if (engine_smoke) {
        emitter->b_inherit_velocity = 1;
        emitter->f_velocity_factor = 4000.0f;
    }
    emitter->SetParent(mower);
    emitter->OnDeviceCreated();
    // Paused last, once its device objects exist; it stays still until SetMowerEmitterPaused(id,
    // false).
    emitter->b_paused = 1;
    return id;
}

void SetMowerEmitterPaused(int32_t id, bool paused) {
    if (CParticleEmitter* emitter = FindEmitter(id)) emitter->b_paused = paused ? 1 : 0;
}

bool MowerEmitterExists(int32_t id) { return FindEmitter(id) != nullptr; }

bool MowerEmitterRunning(int32_t id) {
    CParticleEmitter* emitter = FindEmitter(id);
    return emitter && emitter->IsRunning();
}

void KillMowerEmitter(int32_t id) {
    if (CParticleEmitter* emitter = FindEmitter(id)) {
        emitter->SetParent(nullptr);
        emitter->b_kill = 1;
    }
}

void ShowProgressOnMeter(float progress) {
    CThing* thing = g_app.p_thing_list ? g_app.p_thing_list->FindByName("PROGRESS") : nullptr;
    // A thing of that name that is no meter does not show the progress.
    if (auto* meter = thing && thing->i_type == kThingPicture ? dynamic_cast<CPicMeter*>(thing) : nullptr)
        meter->f_target = progress;
}

void ShowOnBanner(const char16_t* text) {
    CThing* thing = g_app.p_thing_list ? g_app.p_thing_list->FindByName("CMESSAGE") : nullptr;
    // Unlike the meter, the banner is checked by dynamic_cast alone, and is skipped when marked
    // killed.
    if (auto* banner = dynamic_cast<CMessage*>(thing); banner && !banner->b_kill) banner->SetMessageByText(text);
}
