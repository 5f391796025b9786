/*
 * The most recently constructed camera becomes g_app's live camera; destruction clears it only
 * while it is still the current one.
 */
#include "scene/camera_view.h"

#include "shell/app_context.h"

CCameraView::CCameraView() { g_app.p_camera_view = this; }

CCameraView::~CCameraView() {
    if (g_app.p_camera_view == this) g_app.p_camera_view = nullptr;
}

CCameraView* SceneCamera() { return g_app.p_camera_view; }
