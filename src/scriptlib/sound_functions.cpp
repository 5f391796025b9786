/*
 * Script handlers for sound. Positional sounds become CThingSound things that belong to the thing
 * list, while plain sounds, sound instances and music go straight to g_app.zfxSound. A handle goes
 * back to the script as an int result, and later calls that take a handle read it from var[0] and
 * turn it back into uint32_t. g_music_handle links SoundMusicPlay to SoundMusicStop. The handlers
 * that use the manager do nothing without it, and those that return a handle then return 0.
 */
#include "scriptlib/sound_functions.h"

#include <string>

#include "scene/thing_list.h"
#include "scene/visual.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "sound/sound_manager.h"
#include "sound/thing_sound.h"

// Overwritten by every SoundMusicPlay, even with 0 when no manager played the music.
uint32_t g_music_handle = 0;

namespace {

// Positional sounds made by scripts carry far: full volume up to 25 units, no cut-off.
constexpr float kScriptSoundMinDistance = 25.0f;
constexpr float kScriptSoundMaxDistance = 0.0f;  // the thing's "no maximum"

// A positional sound thing, listed, with the file loaded at the position; the thing stays
// with the list even when the load fails (its first check removes it then).
CThingSound* StartThingSound(const platform::Vector3& position, const char* file, uint32_t* handle) {
    // The thing is listed before its file loads, so that the list owns it from then on. When the
    // list refuses it, it is deleted here and the handle becomes 0, so the caller returns 0.
    auto* thing = new CThingSound();
    if (!g_app.p_thing_list || g_app.p_thing_list->AddThing(thing) == -1) {
        delete thing;
        *handle = 0;
        return nullptr;
    }
    *handle = thing->Load(&position, file);
    // Returned even when Load gave handle 0; callers tell the two cases apart by the handle.
    return thing;
}

// The bits are kept: the uint32_t casts in SoundPlayH, SoundStayAlive and SoundKill turn the
// script's int back into the same handle.
int32_t AsScriptHandle(uint32_t handle) { return int32_t(handle); }

}  // namespace

// var[0] is the position vector, var[1] the file and var[2] the play count.
void func_Sound3DPlay(CScriptPassVars* pv) {
    const float* p = pv->var[0].GetVector();
    const std::string file = NarrowParm(pv->var[1]);
    const int32_t count = pv->var[2].GetInt();
    uint32_t handle = 0;
    CThingSound* thing = StartThingSound({p[0], p[1], p[2]}, file.c_str(), &handle);
    // Set before the checks, so a refused thing gives 0 and a failed load gives the handle 0.
    SetIntResult(pv, AsScriptHandle(handle));
    if (!thing) return;
    // A listed thing whose load failed is marked for kill rather than played.
    if (handle == 0) {
        thing->b_kill = 1;
        return;
    }
    thing->SetDistance(kScriptSoundMinDistance, kScriptSoundMaxDistance);
    thing->Play(count);
}

// A bad id or a non-visual logs the message and leaves the result unset. The play count is fixed
// at 1 here.
void func_SoundEntPlay(CScriptPassVars* pv) {
    // A thing that is not a visual has no position to play at.
    auto* source = FindThingOfClassForCall<CVisual>(pv, "SoundEntPlay");
    if (!source) return;
    const std::string file = NarrowParm(pv->var[1]);
    uint32_t handle = 0;
    CThingSound* thing = StartThingSound(source->v_pos, file.c_str(), &handle);
    SetIntResult(pv, AsScriptHandle(handle));
    if (!thing) return;
    thing->SetDistance(kScriptSoundMinDistance, kScriptSoundMaxDistance);
    thing->Play(1);
}

void func_SoundPlay(CScriptPassVars* pv) {
    const std::string file = NarrowParm(pv->var[0]);
    uint32_t handle = 0;
    // The file is looked up under the executable's directory.
    if (zfx::SoundManagerDX* sound = g_app.zfxSound) handle = sound->PlaySoundFromDir(file.c_str(), GetExeDirCached());
    SetIntResult(pv, AsScriptHandle(handle));
}

void func_SoundPlayInstance(CScriptPassVars* pv) {
    const std::string file = NarrowParm(pv->var[0]);
    uint32_t handle = 0;
    if (zfx::SoundManagerDX* sound = g_app.zfxSound) {
        // The instance is created first, loaded next and then played once. The created handle is
        // returned whatever the load does.
        handle = sound->SoundInstanceCreate();
        sound->SoundInstanceLoadFromDir(handle, file.c_str(), GetExeDirCached());
        sound->SoundInstancePlay(handle, 1);
    }
    SetIntResult(pv, AsScriptHandle(handle));
}

void func_SoundPlayH(CScriptPassVars* pv) {
    const uint32_t handle = uint32_t(pv->var[0].GetInt());
    const int32_t count = pv->var[1].GetInt();
    if (zfx::SoundManagerDX* sound = g_app.zfxSound) sound->SoundInstancePlay(handle, count);
}

void func_SoundStayAlive(CScriptPassVars* pv) {
    const uint32_t handle = uint32_t(pv->var[0].GetInt());
    // Any non-zero value turns staying alive on.
    const bool on = pv->var[1].GetInt() != 0;
    if (zfx::SoundManagerDX* sound = g_app.zfxSound) sound->SoundInstanceSetStayAlive(handle, on);
}

void func_SoundMusicPlay(CScriptPassVars* pv) {
    const std::string file = NarrowParm(pv->var[0]);
    const int32_t count = pv->var[1].GetInt();
    uint32_t handle = 0;
    if (zfx::SoundManagerDX* sound = g_app.zfxSound)
        handle = sound->PlayMusicFromDir(file.c_str(), count, GetExeDirCached());
    g_music_handle = handle;
    SetIntResult(pv, AsScriptHandle(handle));
}

void func_SoundMusicStop(CScriptPassVars*) {
    // Before any music has played, this passes handle 0.
    if (zfx::SoundManagerDX* sound = g_app.zfxSound) sound->SoundInstanceStop(g_music_handle);
}

void func_SoundClearCache(CScriptPassVars*) {
    if (zfx::SoundManagerDX* sound = g_app.zfxSound) sound->ClearCache();
}

void func_SoundKill(CScriptPassVars* pv) {
    const uint32_t handle = uint32_t(pv->var[0].GetInt());
    if (zfx::SoundManagerDX* sound = g_app.zfxSound) sound->SoundInstanceKill(handle);
}
