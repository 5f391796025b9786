#include "game/mower_effects.h"

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "ui/pic_meter.h"

// Particle emitters are not part of this build yet: the mower makes no emitter (every id stays
// 0).

int32_t CreateMowerEmitter(CEntMower*, const char*, bool) { return 0; }

void SetMowerEmitterPaused(int32_t, bool) {}

bool MowerEmitterExists(int32_t) { return false; }

bool MowerEmitterRunning(int32_t) { return false; }

void KillMowerEmitter(int32_t) {}

void ShowProgressOnMeter(float progress) {
    CThing* thing = g_app.p_thing_list ? g_app.p_thing_list->FindByName("PROGRESS") : nullptr;
    // A thing of that name that is no meter does not show the progress.
    if (auto* meter = thing && thing->i_type == kThingPicture ? dynamic_cast<CPicMeter*>(thing) : nullptr)
        meter->f_target = progress;
}
