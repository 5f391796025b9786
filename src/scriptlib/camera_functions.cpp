/*
 * Script handlers that attach the global camera to a thing or set its easing rates. Each one does
 * nothing when no camera exists.
 */
#include "scriptlib/camera_functions.h"

#include "scene/visual.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "world/camera.h"

void func_CameraSetFollow(CScriptPassVars* pv) {
    CCamera* camera = g_app.p_camera;
    // An id of 0 detaches the camera instead of looking up a thing.
    if (pv->var[0].GetInt() == 0) {
        if (camera) camera->StopFollowing();
        return;
    }
    // Only a visual has a position to follow.
    auto* target = FindThingOfClassForCall<CVisual>(pv, "CameraSetFollow");
    if (target && camera) camera->SetParent(target);
}

void func_CameraSetLerp(CScriptPassVars* pv) {
    if (CCamera* camera = g_app.p_camera) camera->f_move_rate = pv->var[0].GetFloat();
}

void func_CameraSetDirLerp(CScriptPassVars* pv) {
    if (CCamera* camera = g_app.p_camera) camera->f_turn_rate = pv->var[0].GetFloat();
}
