/*
 * Keeps the strip's vertex list in memory and, while the resource is referenced, copies it into a
 * write-only vertex buffer in the default pool, first taking a reference to its texture through
 * the manager. Device loss drops the buffer and clears the loaded flag, and restore rebuilds it
 * through OnDeviceCreated, so p_vertices must stay filled between loads. Render draws the buffer
 * as one lit, specular triangle strip with the material and the texture found by id.
 */
#include "scene/resource_sphere.h"

#include <cstring>

#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "shell/app_context.h"
#include "shell/log.h"

// White specular at power 22 gives the strip a highlight; Render turns specular lighting on only
// around its own draw.
CResourceSphere::CResourceSphere() {
    material.SetSpecular(1, 1, 1, 1);
    material.SetPower(22.0f);
}

CResourceSphere::~CResourceSphere() {
    // Gives back the texture reference taken in OnDeviceCreated; the manager may already be gone
    // at shutdown.
    if (i_texture_id && g_app.p_manager) g_app.p_manager->Release(i_texture_id);
    i_texture_id = 0;
    p_vertex_buffer.reset();
}

void CResourceSphere::OnDeviceCreated() {
    // Nothing to do when unreferenced, when the buffer exists, or after a load already marked done
    // (the empty case included).
    if (i_ref_count < 1 || p_vertex_buffer || b_loaded) return;
    platform::Device* device = g_app.p_device;
    CManager* manager = g_app.p_manager;
    if (!device || !manager) return;
    // The count is the stored one, but never more than the vertices there are.
    if (i_vertex_count < 0 || size_t(i_vertex_count) > p_vertices.size()) i_vertex_count = int32_t(p_vertices.size());
    // The texture reference is taken once and kept across device loss, because OnDeviceLost leaves
    // the id alone.
    if (!i_texture_id) i_texture_id = manager->GetResource(kResTexture, st_texture_file);
    if (i_texture_id) manager->EnsureLoaded(i_texture_id);
    // Nothing of the game gives a sphere geometry: without vertices it is an empty resource.
    if (i_vertex_count == 0) {
        b_loaded = 1;
        return;
    }
    platform::VertexBufferPtr buffer;
    const platform::Result result =
        device->CreateVertexBuffer(uint32_t(i_vertex_count) * sizeof(CSphereVertex), platform::Usage::WriteOnly,
                                   kSphereFvf, platform::Pool::Default, &buffer);
    // A failed buffer leaves b_loaded at 0, so the next create or restore tries again.
    if (platform::Failed(result) || !buffer) {
        LogError("CSphere (%s)", platform::ResultName(result));
        return;
    }
    uint8_t* data = nullptr;
    if (i_vertex_count > 0 && platform::Succeeded(buffer->Lock(0, 0, &data, 0)) && data) {
        memcpy(data, p_vertices.data(), size_t(i_vertex_count) * sizeof(CSphereVertex));
        buffer->Unlock();
    }
    p_vertex_buffer = buffer;
    b_loaded = 1;
}

void CResourceSphere::OnDeviceLost() {
    p_vertex_buffer.reset();
    b_loaded = 0;
}

void CResourceSphere::OnDeviceRestored() { OnDeviceCreated(); }

void CResourceSphere::Render() {
    platform::Device* device = g_app.p_device;
    if (!device || !p_vertex_buffer || i_vertex_count < 3) return;
    device->SetVertexFormat(kSphereFvf);
    device->SetStreamSource(0, p_vertex_buffer, sizeof(CSphereVertex));
    material.Apply(device);
    CResourceTex* texture = g_app.p_manager ? g_app.p_manager->FindAs<CResourceTex>(i_texture_id) : nullptr;
    device->SetTexture(0, texture ? texture->p_resource : nullptr);
    device->SetRenderState(platform::RenderState::SpecularEnable, true);
    // A strip of n vertices makes n − 2 triangles: 10 vertices draw 8, which is why fewer than 3
    // draw nothing.
    device->DrawPrimitive(platform::PrimitiveType::TriangleStrip, 0, uint32_t(i_vertex_count - 2));
    device->SetRenderState(platform::RenderState::SpecularEnable, false);
}
