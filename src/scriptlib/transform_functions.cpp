/*
 * Script handlers that move, turn and tilt things. Cameras are a special case because they keep
 * their own target position, heading and tilt. Things are found through the registration helpers,
 * so a bad id or a wrong class logs the function's message and leaves any result unset. Headings
 * of visuals that are not cameras pass through SetTargetHeading: an entity applies its own rule,
 * and any other visual has its current and target headings wrapped with fmod. Facing and distance
 * calls need two visuals, which FindPair finds together.
 */
#include "scriptlib/transform_functions.h"

#include <cmath>

#include "scene/visual.h"
#include "scene/visual_multi.h"
#include "scriptlib/registration.h"
#include "shell/log.h"
#include "shell/render_helpers.h"
#include "ui/text_box.h"
#include "world/camera.h"
#include "world/ent.h"

namespace {

// 2π as a float. fmod keeps the dividend's sign, so 7 becomes about 0.717 and -7 becomes about
// -0.717.
constexpr float kTwoPi = 6.2831854820251465f;
// Half a turn, added by EntFaceAway so the thing turns its back on the target.
constexpr float kHalfTurn = 3.1415927f;

Vector3 VectorParm(const CScriptVarBase& parm) {
    const float* v = parm.GetVector();
    return Vector3(v[0], v[1], v[2]);
}

// An entity's own rule for a new target heading; other visuals get the same reduction, so
// every visual stands or turns alike.
void SetTargetHeading(CVisual* visual, float heading) {
    // The entity check comes first, so entities never take the fmod path below.
    if (auto* ent = dynamic_cast<CEnt*>(visual)) {
        ent->SetTargetDirection(heading);
        return;
    }
    visual->f_dir = std::fmod(visual->f_dir, kTwoPi);
    visual->f_target_dir = std::fmod(heading, kTwoPi);
}

// Both ids of a two-thing call, or false after the message with the first id.
bool FindPair(CScriptPassVars* pv, const char* function_name, CVisual** first, CVisual** second) {
    *first = FindThingAs<CVisual>(pv->var[0].GetInt());
    *second = FindThingAs<CVisual>(pv->var[1].GetInt());
    // When either id fails, the message still quotes the first id, even when only the second was
    // bad.
    if (*first && *second) return true;
    LogBadIdForCall(pv, function_name);
    return false;
}

void Face(CScriptPassVars* pv, const char* function_name, float extra_turn) {
    CVisual *visual, *target;
    if (!FindPair(pv, function_name, &visual, &target)) return;
    // Only the x and z differences are used, so a height difference does not change the heading.
    const float angle = AngleFromXY(target->v_pos.x - visual->v_pos.x, target->v_pos.z - visual->v_pos.z);
    SetTargetHeading(visual, angle + extra_turn);
}

}  // namespace

void func_EntSetPosition(CScriptPassVars* pv) {
    CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntSetPosition");
    if (!visual) return;
    const Vector3 position = VectorParm(pv->var[1]);
    // The free camera would otherwise ease back to its old target.
    if (auto* camera = dynamic_cast<CCamera*>(visual)) camera->v_target = position;
    visual->v_pos = position;
}

void func_EntGetPosition(CScriptPassVars* pv) {
    if (CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntGetPosition"))
        SetVectorResult(pv, visual->v_pos.x, visual->v_pos.y, visual->v_pos.z);
}

void func_EntSetTargetPosition(CScriptPassVars* pv) {
    CThing* thing = FindThingForCall(pv, "EntSetTargetPosition");
    if (!thing) return;
    auto* camera = dynamic_cast<CCamera*>(thing);
    // Only cameras have a settable target position; any other thing logs the message and keeps its
    // state.
    if (!camera) {
        LogError("EntSetTargetPosition> Don't know how to set this object.");
        return;
    }
    camera->v_target = VectorParm(pv->var[1]);
}

void func_EntSetDirection(CScriptPassVars* pv) {
    CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntSetDirection");
    if (!visual) return;
    const float heading = pv->var[1].GetFloat();
    // A camera gets the same value for its current and target heading and skips SetTargetHeading.
    if (auto* camera = dynamic_cast<CCamera*>(visual)) {
        camera->f_direction = heading;
        camera->f_target_heading = heading;
        return;
    }
    // f_dir is set raw first. For a visual that is not an entity, SetTargetHeading then wraps it;
    // for an entity, SetTargetDirection decides.
    visual->f_dir = heading;
    SetTargetHeading(visual, heading);
}

void func_EntGetDirection(CScriptPassVars* pv) {
    if (CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntGetDirection")) SetFloatResult(pv, visual->f_dir);
}

void func_EntSetTilt(CScriptPassVars* pv) {
    CVisual* visual = FindThingOfClassForCall<CVisual>(pv, "EntSetTilt");
    if (!visual) return;
    const float tilt = pv->var[1].GetFloat();
    if (auto* camera = dynamic_cast<CCamera*>(visual)) {
        camera->f_tilt = tilt;
        camera->f_target_tilt = tilt;
    }
    // There is no return in the camera branch, so cameras also get f_script_tilt.
    visual->f_script_tilt = tilt;
}

void func_EntSetTargetTilt(CScriptPassVars* pv) {
    CThing* thing = FindThingForCall(pv, "EntSetTargetTilt");
    if (!thing) return;
    auto* camera = dynamic_cast<CCamera*>(thing);
    if (!camera) {
        LogError("EntSetTargetTilt> Don't know how to tilt this object.");
        return;
    }
    camera->f_target_tilt = pv->var[1].GetFloat();
}

void func_EntSetTargetDirection(CScriptPassVars* pv) {
    CThing* thing = FindThingForCall(pv, "EntSetTargetDirection");
    if (!thing) return;
    const float heading = pv->var[1].GetFloat();
    if (auto* camera = dynamic_cast<CCamera*>(thing)) {
        camera->f_target_heading = heading;
        return;
    }
    auto* ent = dynamic_cast<CEnt*>(thing);
    // Among entities, only scripted items accept a target direction; the rest reach the message
    // below.
    if (ent && thing->i_type == kThingScriptedItem) {
        ent->SetTargetDirection(heading);
        return;
    }
    LogError("EntSetTargetDirection> Don't know how to turn this object.");
}

void func_EntFace(CScriptPassVars* pv) { Face(pv, "EntFace", 0.0f); }

void func_EntFaceAway(CScriptPassVars* pv) { Face(pv, "EntFaceAway", kHalfTurn); }

void func_EntDistance(CScriptPassVars* pv) {
    CVisual *visual, *other;
    if (!FindPair(pv, "EntDistance", &visual, &other)) return;
    const Vector3 d = other->v_pos - visual->v_pos;
    // The distance is ApproxDistance3D of the difference vector, so it is approximate.
    SetFloatResult(pv, ApproxDistance3D(d.x, d.y, d.z));
}

// A text box or choice list moves with all its pictures; a conversation is neither box nor
// picture and counts as a bad id.
void func_EntSetXY(CScriptPassVars* pv) {
    const float x = pv->var[1].GetFloat();
    const float y = pv->var[2].GetFloat();
    // The text box is tried first and without a message, and UpdateLayout carries its pictures
    // along. Any other class falls through to the CVisualMulti lookup.
    if (auto* box = FindThingAs<CTextBox>(pv->var[0].GetInt())) {
        box->v_pos.x = x;
        box->v_pos.y = y;
        box->UpdateLayout();
        return;
    }
    // A thing that is neither a text box nor a CVisualMulti logs the EntSetXY message.
    if (auto* visual = FindThingOfClassForCall<CVisualMulti>(pv, "EntSetXY")) visual->SetScreenPos(x, y);
}
