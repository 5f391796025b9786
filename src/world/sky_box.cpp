/*
 * Draws a sky box of six textured faces around the camera. SetTextures takes a texture handle per
 * face. Render fetches each face's texture once, with the first face's width setting the
 * half-texel inset. It then draws the faces in kDrawOrder with depth writes off and the camera's
 * translation removed from the view, so the box stays centred on the viewer. OnDeviceLost drops
 * the fetched textures for refetching, while ReleaseTextures also gives the handles back.
 */
#include "world/sky_box.h"

#include "scene/manager.h"
#include "scene/resource.h"
#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "world/camera.h"

using platform::RenderState;
using platform::TextureStageState;

namespace {

// Faces are drawn in this order; each entry selects a row of kCorners and a texture slot.
constexpr int kDrawOrder[CSkyBox::kFaces] = {2, 3, 1, 0, 5, 4};

// Corner signs of every face in strip order.
constexpr int kCorners[CSkyBox::kFaces][4][3] = {
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, 1}, {1, 1, -1}},
    {{1, -1, -1}, {-1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1}},
    {{1, 1, -1}, {1, -1, -1}, {1, 1, 1}, {1, -1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}, {-1, -1, 1}},
    {{-1, 1, -1}, {-1, -1, -1}, {1, 1, -1}, {1, -1, -1}},
};

}  // namespace

CSkyBox::CSkyBox() {
    LogMsg("Initting skybox.");
    SetSortLevel(-10);
    UpdateWorldMatrix();
    if (platform::Device* device = g_app.p_device) device->SetTransform(platform::TransformState::World, mat_world);
    ReleaseTextures();
}

CSkyBox::~CSkyBox() {
    if (p_list && p_list->b_deleting) return;
    ReleaseTextures();
}

void CSkyBox::SetTextures(const char* const files[kFaces]) {
    ReleaseTextures();
    CManager* manager = g_app.p_manager;
    for (int k = 0; k < kFaces; ++k) {
        const int32_t id = manager && files && files[k] ? manager->GetResource(kResTexture, files[k]) : 0;
        // A handle of 1 marks a face with no texture, so any id of 0 or below becomes 1. Render
        // and ReleaseTextures skip handles of 1 or less.
        i_texture_ids[k] = id > 0 ? id : 1;
    }
}

void CSkyBox::OnDeviceLost() {
    for (int k = 0; k < kFaces; ++k) {
        p_textures[k].reset();
        b_fetched[k] = false;
    }
}

void CSkyBox::ReleaseTextures() {
    CManager* manager = g_app.p_manager;
    for (int k = 0; k < kFaces; ++k) {
        if (i_texture_ids[k] > 1 && manager) manager->Release(i_texture_ids[k]);
        i_texture_ids[k] = 1;
        p_textures[k].reset();
        b_fetched[k] = false;
    }
    i_texture_width = 0;
}

// Corners are at ±size/2 on each axis, so size 100 puts each face 50 from the centre. Texture
// coordinates are inset by half a texel, 0.5 / 256 ≈ 0.00195 for a 256-wide texture, so sampling
// stays inside the texture's edge.
void CSkyBox::FaceVertices(int face, float size, int32_t texture_width, Vertex out[4]) {
    if (face < 0 || face >= kFaces) return;
    const float s = size / 2;
    // A texture of no width has no texel to inset by.
    const float i = texture_width > 0 ? 0.5f / float(texture_width) : 0.0f;
    const float uv[4][2] = {{i, i}, {i, 1 - i}, {1 - i, i}, {1 - i, 1 - i}};
    for (int c = 0; c < 4; ++c) {
        out[c] = {kCorners[face][c][0] * s, kCorners[face][c][1] * s, kCorners[face][c][2] * s, 0, uv[c][0], uv[c][1]};
    }
}

void CSkyBox::Render() {
    platform::Device* device = g_app.p_device;
    if (!device) return;
    device->SetTextureStageState(0, TextureStageState::ColorOp, platform::TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, platform::TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, platform::TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, platform::TextureArg::Texture);
    device->SetRenderState(RenderState::ZWriteEnable, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, false);
    device->SetRenderState(RenderState::Lighting, false);

    CManager* manager = g_app.p_manager;
    for (int k = 0; k < kFaces; ++k) {
        // b_fetched marks a face as tried even when it has no texture or none loads, so a failing
        // face is not retried every frame.
        if (b_fetched[k]) continue;
        b_fetched[k] = true;
        if (!manager || i_texture_ids[k] <= 1) continue;
        manager->EnsureLoaded(i_texture_ids[k]);
        auto* tex = manager->FindAs<CResourceTex>(i_texture_ids[k]);
        p_textures[k] = tex ? tex->p_resource : nullptr;
        // Only the first face's width is read, and it sets the inset for all six faces.
        if (k == 0) {
            platform::SurfaceDesc desc;
            i_texture_width = p_textures[0] && p_textures[0]->GetLevelDesc(0, &desc) == platform::Result::Ok
                                  ? int32_t(desc.width)
                                  : 0;
        }
    }

    device->SetTransform(platform::TransformState::World, mat_world);
    // The view comes from the camera, or the device when there is none. Zeroing its translation
    // row lets the box turn with the camera but never move away from it. The kept view is restored
    // at the end.
    const Matrix kept_view = g_app.p_camera ? g_app.p_camera->mat_world : device->GetTransform(platform::TransformState::View);
    Matrix view = kept_view;
    view.m[3][0] = view.m[3][1] = view.m[3][2] = 0;
    device->SetTransform(platform::TransformState::View, view);

    device->SetVertexFormat(kFvf);
    for (int face : kDrawOrder) {
        Vertex quad[4];
        FaceVertices(face, f_size, i_texture_width, quad);
        device->SetTexture(0, p_textures[face]);
        device->DrawPrimitiveUP(platform::PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex));
    }

    // Depth writes, blending and lighting are switched back on and the alpha op set to modulate;
    // the color op stays SelectArg1.
    device->SetRenderState(RenderState::ZWriteEnable, true);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::Lighting, true);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, platform::TextureOp::Modulate);
    device->SetTransform(platform::TransformState::View, kept_view);
}
