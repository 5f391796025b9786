/*
 * Implements the world sound thing on top of the global sound manager. Load makes a 3D instance,
 * loads the file and places it; Play starts it and records whether it loops. Think checks once a
 * second whether the instance still exists and marks the thing for removal once it is gone or its
 * lifetime has run out.
 */
#include "sound/thing_sound.h"

#include <cstdio>
#include <string>

#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "sound/sound_manager.h"

namespace {
constexpr int32_t kCheckIntervalMs = 1000;
}  // namespace

CThingSound::CThingSound() {
    SetName("3dSnd");
    timer_check.SetInterval(kCheckIntervalMs);
}

CThingSound::~CThingSound() {
    zfx::SoundManagerDX* sound = g_app.zfxSound;
    // Only a looping sound is killed; a one-shot instance is left for the manager's Update to free
    // when it ends.
    if (b_looping && sound && sound->SoundInstanceExists(u_sound_handle)) {
        sound->SoundInstanceKill(u_sound_handle);
    }
}

uint32_t CThingSound::Load(const platform::Vector3* position, const char* file) {
    zfx::SoundManagerDX* sound = g_app.zfxSound;
    if (!sound) return 0;
    u_sound_handle = sound->SoundInstanceCreate3D();
    if (u_sound_handle == 0) return 0;

    // Whole, however long the game's directory is.
    const std::string name = FileExistsOnDisk(file) ? std::string(file) : std::string(GetExeDirCached()) + (file ? file : "");
    if (!sound->SoundInstanceLoad(u_sound_handle, name.c_str())) {
        // Frees the new instance so a failed load leaves no instance behind.
        sound->SoundInstanceKill(u_sound_handle);
        return 0;
    }
    if (position) sound->SoundInstance3DSetPos(u_sound_handle, position->x, position->y, position->z);
    SetDistance(8.0f, 0.0f);
    return u_sound_handle;
}

void CThingSound::Play(int count) {
    if (!g_app.zfxSound) return;
    // Zero or negative counts loop.
    b_looping = count <= 0;
    g_app.zfxSound->SoundInstancePlay(u_sound_handle, count);
}

void CThingSound::SetDistance(float min, float max) {
    if (g_app.zfxSound) g_app.zfxSound->SoundInstance3DSetDistance(u_sound_handle, min, max);
}

void CThingSound::Think() {
    if (!timer_check.IsReady()) return;
    // Elapsed time advances one interval per ready check: with 1000 ms and a 60000 ms lifetime,
    // the 61st check reaches 61000 and kills the sound.
    i_elapsed_ms += timer_check.i_interval;
    zfx::SoundManagerDX* sound = g_app.zfxSound;
    if (!sound || !sound->SoundInstanceExists(u_sound_handle)) b_kill = 1;
    if (i_elapsed_ms > i_lifetime_ms) {
        if (sound) sound->SoundInstanceKill(u_sound_handle);
        b_kill = 1;
    }
}
