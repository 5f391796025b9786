/*
 * Gives animated model resources a default do-nothing model interface and the drawing steps they
 * share. Those steps are a shared dynamic vertex buffer, copying a frame's vertices into it, and
 * drawing them as a triangle list. BeginTint and EndTint wrap the draw call only when the tint
 * differs from opaque white.
 */
#include "scene/resource_anim.h"

#include <cstring>

#include "scene/resource_anim_vertex.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

using namespace platform;

// The base draws nothing and reports no frames or animations.
int CResourceAnim::Render(int, int, float, uint32_t, int) { return 0; }
int CResourceAnim::GetAnimFrameCount(int) { return 0; }
bool CResourceAnim::LoadModel() { return true; }
int CResourceAnim::FindAnim(const char*) { return 0; }

std::string CResourceAnim::ModelPath() const { return ResolveDataFile(st_name); }

void CResourceAnim::BeginTint(Device* device, uint32_t tint) {
    // Stage 0 multiplies the texture's colour and alpha by the tint, stage 1 multiplies that
    // colour by the vertex diffuse colour, and the result is alpha blended over what is already
    // drawn.
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::TFactor);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::TFactor);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Texture);
    device->SetRenderState(RenderState::TextureFactor, tint);
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Current);
    device->SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    // Every GL implementation compares alpha with greater-or-equal, so the test is always on.
    device->SetRenderState(RenderState::AlphaTestEnable, true);
    device->SetRenderState(RenderState::AlphaFunc, CompareFunc::Greater);
    // Pixels with alpha 8 or less are not drawn.
    device->SetRenderState(RenderState::AlphaRef, 8);
}

void CResourceAnim::EndTint(Device* device) {
    // Restores stage 0 to texture times diffuse, turns stage 1 off and sets the factor back to
    // white; the blend and alpha-test states stay as BeginTint set them.
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    device->SetRenderState(RenderState::TextureFactor, 0xFFFFFFFFu);
}

bool CResourceAnim::DrawVertices(Device* device, const VertexBufferPtr& buffer, const void* vertices,
                                 uint32_t count, uint32_t tint) {
    const uint64_t bytes = uint64_t(count) * kModelVertexStride;
    // The whole vertex count must fit in the buffer, or nothing is copied or drawn.
    if (bytes > buffer->GetLength()) return false;
    uint8_t* data = nullptr;
    // The whole buffer is locked with Discard because its old contents are replaced on every draw.
    const Result locked = buffer->Lock(0, 0, &data, Lock::Discard);
    if (Failed(locked) || !data) {
        LogError("Unable to lock the model vertex buffer (%s)", ResultName(locked));
        return false;
    }
    if (bytes) std::memcpy(data, vertices, size_t(bytes));
    buffer->Unlock();

    device->SetVertexFormat(kModelVertexFormat);
    device->SetStreamSource(0, buffer, kModelVertexStride);
    // Opaque white would change nothing, so the tint states are skipped for it.
    const bool tinted = tint != 0xFFFFFFFFu;
    if (tinted) BeginTint(device, tint);
    // Fewer than 3 vertices draw nothing yet still return true; leftover vertices past a multiple
    // of 3 are not drawn.
    if (count >= 3) device->DrawPrimitive(PrimitiveType::TriangleList, 0, count / 3);
    if (tinted) EndTint(device);
    return true;
}

VertexBufferPtr CResourceAnim::CreateSharedBuffer(uint32_t bytes, const char* label) {
    Device* device = g_app.p_device;
    VertexBufferPtr buffer;
    // Returns an empty pointer when there is no device, and also when creation fails, logging the
    // label and result in that case.
    if (!device) return buffer;
    const Result r = device->CreateVertexBuffer(bytes, Usage::Dynamic | Usage::WriteOnly, kModelVertexFormat,
                                                Pool::SystemMem, &buffer);
    if (Failed(r) || !buffer) {
        LogError("%s (%s)", label, ResultName(r));
        buffer.reset();
    }
    return buffer;
}
