/*
 * The sky dome: a mesh visual whose parent is the scene camera, drawn without lighting, on the
 * dome mesh with a chosen texture in place of its own. Its Render turns off the alpha test, depth
 * writes and blending around the usual mesh draw. Afterwards it sets stage 0's colour and alpha
 * ops to modulate and turns depth writes back on.
 */
#include "scene/visual_sky.h"

#include "scene/camera_view.h"
#include "scene/resource.h"
#include "shell/app_context.h"

using platform::RenderState;
using platform::TextureStageState;

CVisualSky::CVisualSky() {
    SetParent(SceneCamera());
    b_no_lighting = 1;
    SetName("Sky Sphere");
    SetSortLevel(-20);
}

void CVisualSky::SetSkyTexture(const char* texture_file) {
    UpdateWorldMatrix();
    // The manager is asked to load the mesh before ForceTexture, since TextureReplace works on the
    // mesh's texture sets.
    SetResource("texture\\skydome\\skydome.x", kResXMesh);
    OnDeviceCreated();
    ForceTexture("Sky", "skydome6", texture_file);
    // Set after SetResource, which sets the sort level to the resource id.
    SetSortLevel(-10);
}

void CVisualSky::Render() {
    platform::Device* device = g_app.p_device;
    if (device) {
        device->SetRenderState(RenderState::AlphaTestEnable, false);
        device->SetRenderState(RenderState::ZWriteEnable, false);
        device->SetRenderState(RenderState::AlphaBlendEnable, false);
    }
    CVisualMulti::Render();
    if (device) {
        device->SetTextureStageState(0, TextureStageState::ColorOp, platform::TextureOp::Modulate);
        device->SetTextureStageState(0, TextureStageState::AlphaOp, platform::TextureOp::Modulate);
        device->SetRenderState(RenderState::ZWriteEnable, true);
    }
}
