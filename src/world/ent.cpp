/*
 * Defines the entity's constructor and setters, together with the free helpers that its physics
 * step and the scripted items use: the ground normal shared by every entity's step, positional
 * one-shot sounds, removal of particle emitters parented to a thing, and two ways of clipping a
 * move against the map's blocked cells. The step in world/ent_step.h calls ClipByBlocked for
 * collision mode 1 and ClipMoveByBlockTypes for mode 2. It plays the bounce sound through
 * PlaySoundAt.
 */
#include "world/ent.h"

#include <cmath>

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "sound/sound_manager.h"
#include "sound/thing_sound.h"
#include "world/ent_step.h"
#include "world/map.h"

namespace {

using platform::kTwoPi;

}  // namespace

// Outside the terrain the last normal found stays.
Vector3 ent_step::g_ground_normal{0, 1, 0};

const Vector3& SharedGroundNormal() { return ent_step::g_ground_normal; }
void SetSharedGroundNormal(const Vector3& n) { ent_step::g_ground_normal = n; }

CEnt::CEnt() {
    SetTargetDirection(0);
    // SetTargetDirection reduced f_dir; the target is then made equal to it, so a new entity does
    // not start by turning.
    f_target_dir = f_dir;
    // Gates the bounce sound in the physics step, which plays it only when this timer reports
    // ready.
    timer_bounce_sound.SetInterval(300);
    f_ground_height = 0.0f;
}

CEnt::~CEnt() = default;

void CEnt::SetBounceSound(const char* file) { CopyText(st_bounce_sound, sizeof st_bounce_sound, file ? file : ""); }

void CEnt::SetTargetDirection(float angle) {
    // std::fmod keeps the sign: 7 becomes about 0.717 and -7 about -0.717. This way both headings
    // stay in (-2 pi, 2 pi) while the step eases f_dir toward f_target_dir.
    f_dir = std::fmod(f_dir, kTwoPi);
    f_target_dir = std::fmod(angle, kTwoPi);
}

void CEnt::SetPhysics(int mode) {
    i_collision_mode = mode;
    if (mode != 0 && i_type == kThingScriptedItem) b_static = 0;
}

void CEnt::Think() { PhysicsStep(); }

uint32_t PlaySoundAt(const Vector3* position, const char* file, int loops) {
    if (!g_app.zfxSound || !g_app.p_thing_list || !position) return 0;
    auto* sound = new CThingSound();
    // A sound the list will not take is deleted here. Once it is added, the list holds it, so a
    // failed load only marks it killed.
    if (g_app.p_thing_list->AddThing(sound) == -1) {
        delete sound;
        return 0;
    }
    const uint32_t handle = sound->Load(position, file);
    if (handle == 0) {
        sound->b_kill = 1;
        return 0;
    }
    sound->Play(loops);
    return handle;
}

void KillAttachedChildren(CThingList* list, CThing* owner) {
    if (!list || list->b_deleting || !owner) return;
    for (ThingNode* node = list->p_first; node; node = node->p_next) {
        CThing* thing = node->p_thing;
        if (!thing || thing->i_type != kThingParticleEmitter) continue;
        // Emitters are visuals; one that does not follow the owner belongs to someone else.
        auto* emitter = dynamic_cast<CVisual*>(thing);
        if (!emitter || emitter->p_parent != owner) continue;
        // The emitter is unlinked before the kill, so it no longer follows the owner while it
        // goes.
        emitter->SetParent(nullptr);
        emitter->b_kill = 1;
    }
}

bool ClipMoveByBlocked(Vector3* move, const Vector3* position, float scale, float margin) {
    const CMap* map = g_app.p_map;
    if (!move || !position || !map) return true;
    return ent_step::ClipByBlocked(*map, move, *position, scale, margin);
}

bool ClipMoveByBlockTypes(Vector3* move, const Vector3* position, float scale, float margin) {
    const CMap* map = g_app.p_map;
    if (!move || !position || !map) return true;
    // Each probe looks ahead by the move times g_step and the scale, one axis at a time, and reads
    // the neighbouring cells' edge code. There are at most ten passes, and every pass after the
    // first leaves result false.
    const float s = g_step * scale;
    bool result = true;
    for (int pass = 0; pass < 10; ++pass) {
        bool skip_z = false;
        if (move->x != 0) {
            const int code = map->CheckBlockedNeighbours(Vector3(position->x + s * move->x, position->y, position->z), margin);
            if (code == kEdgeBlocksAll) {
                move->x = move->z = 0;
            } else if (code == kEdgeBlocksPlusX) {
                if (move->x > 0) move->x = 0;
            } else if (code == kEdgeBlocksMinusX) {
                if (move->x < 0) move->x = 0;
                skip_z = true;
            }
        }
        if (!skip_z) {
            if (move->z == 0) return result;
            const int code = map->CheckBlockedNeighbours(Vector3(position->x, position->y, position->z + s * move->z), margin);
            if (code == kEdgeNone) return result;
            if (code == kEdgeBlocksAll) {
                move->x = move->z = 0;
            } else if (code == kEdgeBlocksPlusZ) {
                if (move->z > 0) move->z = 0;
            } else if (code == kEdgeBlocksMinusZ) {
                if (move->z < 0) move->z = 0;
            }
        }
        result = false;
    }
    return false;
}
