/*
 * Script functions that find the entity named by the call's id and then write its physics fields
 * or call its setters, returning at once when the lookup fails. Most handlers take their values
 * from the arguments after the id, in order. EntSetCollisionType and EntSetRadiusMod look up a
 * CVisualMulti instead of a CEnt. The getters read v_move, the move of the last step, and write
 * their answer back into pv as the call's result.
 */
#include "scriptlib/physics_functions.h"

#include <cmath>
#include <string>

#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "world/ent.h"
#include "world/ent_item.h"

namespace {

// Narrows the lookup to CEnt, so every handler below handles an id with no entity, or with a thing
// that is not an entity, in the same way and returns early.
CEnt* FindEnt(CScriptPassVars* pv, const char* function_name) { return FindThingOfClassForCall<CEnt>(pv, function_name); }

}  // namespace

void func_EntSetGroundFriction(CScriptPassVars* pv) {
    if (CEnt* ent = FindEnt(pv, "EntSetGroundFriction")) ent->f_ground_friction = pv->var[1].GetFloat();
}

void func_EntSetBounce(CScriptPassVars* pv) {
    if (CEnt* ent = FindEnt(pv, "EntSetBounce")) ent->f_bounce = pv->var[1].GetFloat();
}

// A moving mode frees a static scripted item, in its item record too (which the zone saves).
void func_EntSetPhysics(CScriptPassVars* pv) {
    CEnt* ent = FindEnt(pv, "EntSetPhysics");
    if (!ent) return;
    const int32_t mode = pv->var[1].GetInt();
    ent->SetPhysics(mode);
    // Mode 0 leaves the static flag alone, and any nonzero mode such as 2 clears it. The
    // dynamic_cast is null for entities that are not items, so plain entities only get SetPhysics.
    if (auto* item = dynamic_cast<CEntItem*>(ent); item && mode != 0) item->SetStatic(0);
}

// The collision type and the size factor belong to every resource-drawing visual.
void func_EntSetCollisionType(CScriptPassVars* pv) {
    if (auto* visual = FindThingOfClassForCall<CVisualMulti>(pv, "EntSetCollisionType"))
        visual->i_collision_type = pv->var[1].GetInt();
}

void func_EntSetRadiusMod(CScriptPassVars* pv) {
    auto* visual = FindThingOfClassForCall<CVisualMulti>(pv, "EntSetRadiusMod");
    if (!visual) return;
    visual->f_size_factor = pv->var[1].GetFloat();
    // Reapplies the current x scale, so SetSize computes the size with the new factor.
    visual->SetSize(visual->v_scale.x);
}

void func_EntSetSpeed(CScriptPassVars* pv) {
    if (CEnt* ent = FindEnt(pv, "EntSetSpeed")) ent->SetSpeed(pv->var[1].GetFloat());
}

void func_EntSetMaxSpeed(CScriptPassVars* pv) {
    if (CEnt* ent = FindEnt(pv, "EntSetMaxSpeed")) ent->f_max_speed = pv->var[1].GetFloat();
}

void func_EntSetTurnSpeed(CScriptPassVars* pv) {
    if (CEnt* ent = FindEnt(pv, "EntSetTurnSpeed")) ent->SetTurnSpeed(pv->var[1].GetFloat());
}

void func_EntSetSkid(CScriptPassVars* pv) {
    if (CEnt* ent = FindEnt(pv, "EntSetSkid")) ent->f_skid = pv->var[1].GetFloat();
}

void func_EntSetWallBounce(CScriptPassVars* pv) {
    if (CEnt* ent = FindEnt(pv, "EntSetWallBounce")) ent->i_wall_bounce = pv->var[1].GetInt();
}

void func_EntSetSpecial(CScriptPassVars* pv) {
    CEnt* ent = FindEnt(pv, "EntSetSpecial");
    if (!ent) return;
    const int32_t type = pv->var[1].GetInt();
    const float value = pv->var[2].GetFloat();
    // Only type 0 (roll) is known. Any other type is logged and leaves the entity unchanged, even
    // though the value has already been read.
    if (type != 0) {
        LogError("EntSetSpecial - Type %d is an unknown property.  Right now there is only type 0 for roll.", type);
        return;
    }
    // A nonzero value turns rolling on and becomes its factor. Zero turns rolling off and keeps
    // the previous factor.
    if (value != 0) {
        ent->b_roll = 1;
        ent->f_roll_factor = value;
    } else {
        ent->b_roll = 0;
    }
}

// The volume and loop arguments are read and have no effect.
void func_EntSetBounceSound(CScriptPassVars* pv) {
    CEnt* ent = FindEnt(pv, "EntSetBounceSound");
    if (!ent) return;
    const std::string file = NarrowParm(pv->var[1]);
    (void)pv->var[2].GetFloat();
    (void)pv->var[3].GetInt();
    ent->SetBounceSound(file.c_str());
}

// The arguments are rates per second of nominal time; the force is a displacement per step.
void func_EntForceMod(CScriptPassVars* pv) {
    CEnt* ent = FindEnt(pv, "EntForceMod");
    if (!ent) return;
    // Each axis is scaled by g_step. For example, with g_step 0.01 a rate of 50 adds 0.5 to x on
    // this call.
    ent->v_force.x += pv->var[1].GetFloat() * g_step;
    ent->v_force.y += pv->var[2].GetFloat() * g_step;
    ent->v_force.z += pv->var[3].GetFloat() * g_step;
}

void func_EntForceSet(CScriptPassVars* pv) {
    CEnt* ent = FindEnt(pv, "EntForceSet");
    if (!ent) return;
    // The first three floats of the vector argument become x, y and z. The force is replaced, not
    // added to.
    const float* v = pv->var[1].GetVector();
    ent->v_force = Vector3(v[0], v[1], v[2]);
}

// The move of the last physics step, not the force.
void func_EntForceGet(CScriptPassVars* pv) {
    if (CEnt* ent = FindEnt(pv, "EntForceGet")) SetVectorResult(pv, ent->v_move.x, ent->v_move.y, ent->v_move.z);
}

void func_EntVelocityGet(CScriptPassVars* pv) {
    CEnt* ent = FindEnt(pv, "EntVelocityGet");
    if (!ent) return;
    const Vector3& m = ent->v_move;
    // The speed is the length of the last step's move, so a move of (3, 0, 4) gives 5.
    SetFloatResult(pv, std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z));
}
