#pragma once
// The entity of the game world: a resource-drawing visual that moves by a small physics model
// of its own over the zone's terrain. It turns toward a target heading, speeds up toward a
// target speed along it, follows and tilts with the ground, falls under the zone's gravity,
// bounces on hard landings, slides down slopes, is held back by friction, is clipped against the
// zone's blocked cells and can draw a flattened shadow. One step per logic step, in Think.
#include <cstdint>

#include "platform/math.h"
#include "scene/visual_multi.h"
#include "shell/timer.h"
#include "world/terrain.h"

class CThingList;

class CEnt : public CVisualMulti {
public:
    static constexpr int kMaxBounceSound = 255;

    CEnt();
    ~CEnt() override;

    // One physics step.
    void Think() override;

    // Longer names are cut to kMaxBounceSound characters.
    void SetBounceSound(const char* file);
    void SetTurnSpeed(float rate) { f_turn_rate = rate; }
    void SetSpeed(float speed) { f_target_speed = speed; }
    // Both headings reduced into (-2 pi, 2 pi), keeping their sign.
    void SetTargetDirection(float angle);
    // A non-zero mode also lets a static scripted item move.
    void SetPhysics(int mode);

    Vector3 v_impulse;
    Vector3 v_force;
    Vector3 v_move;
    float f_max_speed = 40.0f;
    float f_skid = 0.05f;
    float f_ground_friction = 0.01f;
    float f_slide = 0.015f;
    float f_speed = 0.0f;
    float f_target_speed = 5.0f;
    uint8_t b_roll = 0;
    float f_bounce = 0.5f;
    float f_tilt_rate = 11.0f;
    float f_turn_rate = 8.0f;
    int32_t i_collision_mode = 1;
    int32_t i_wall_bounce = 0;
    float f_roll_factor = 1.0f;

protected:
    // The step itself (world/ent_step.h), for Think and for a derived step to run inline.
    [[gnu::always_inline]] inline void PhysicsStep();

private:
    // Beside the step's other fields, ahead of the sound's. The heading's sine and cosine, kept
    // while the heading holds (most steps of a drive).
    float thrust_dir_ = 0, thrust_sin_ = 0, thrust_cos_ = 1;
    GroundMemo ground_;

public:
    char st_bounce_sound[kMaxBounceSound + 1] = {};
    CTimer timer_bounce_sound;
};

// The ground normal of the last physics step of any entity: a step outside the terrain keeps
// the one found before, as every entity shares it.
const Vector3& SharedGroundNormal();
void SetSharedGroundNormal(const Vector3& n);

// A one-shot (or looping) positional sound thing at the position; its handle, or 0 when there
// is no sound manager or the file does not load (then no sound thing stays behind).
uint32_t PlaySoundAt(const Vector3* position, const char* file, int loops);
// Kills the particle emitters that follow the owner, unlinking them first. Nothing while the
// list deletes everything.
void KillAttachedChildren(CThingList* list, CThing* owner);
// Clear the x and/or z part of a move that would run into blocked cells of the context's map;
// true when nothing was cleared.
bool ClipMoveByBlocked(Vector3* move, const Vector3* position, float scale, float margin);
bool ClipMoveByBlockTypes(Vector3* move, const Vector3* position, float scale, float margin);
