#include "platform/set_up_replay.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

TexturePtr SetUpReplay::TextureOf(const DrawSetUp::TextureShape& shape) {
    if (shape.format == Format::Unknown) return nullptr;
    const auto key = std::make_tuple(uint32_t(shape.format), shape.width, shape.height, shape.levels);
    auto [it, made] = textures_.try_emplace(key);
    if (made) device_.CreateTexture(shape.width, shape.height, shape.levels, 0, shape.format, Pool::Managed, &it->second);
    return it->second;
}

// The three vertices from a vertex buffer, with indices from an index buffer where the set-up
// has them.
void SetUpReplay::DrawFromBuffers(const DrawSetUp& set_up, const std::vector<uint8_t>& vertices, uint32_t count) {
    VertexBufferPtr vertex_buffer;
    uint8_t* at = nullptr;
    if (Failed(device_.CreateVertexBuffer(uint32_t(vertices.size()), 0, set_up.fvf, Pool::Managed, &vertex_buffer)) ||
        Failed(vertex_buffer->Lock(0, 0, &at, 0)))
        return;
    std::memcpy(at, vertices.data(), vertices.size());
    vertex_buffer->Unlock();
    device_.SetStreamSource(0, vertex_buffer, set_up.stride);
    if (!set_up.index_size) {
        device_.DrawPrimitive(set_up.type, 0, count);
        return;
    }
    IndexBufferPtr index_buffer;
    const Format index_format = set_up.index_size == 4 ? Format::Index32 : Format::Index16;
    if (Failed(device_.CreateIndexBuffer(3 * set_up.index_size, 0, index_format, Pool::Managed, &index_buffer)) ||
        Failed(index_buffer->Lock(0, 0, &at, 0)))
        return;
    for (uint32_t i = 0; i < 3; ++i) std::memcpy(at + i * set_up.index_size, &i, set_up.index_size);
    index_buffer->Unlock();
    device_.SetIndices(index_buffer, 0);
    device_.DrawIndexedPrimitive(set_up.type, 0, 3, 0, count);
}

void SetUpReplay::Draw(const DrawSetUp& set_up) {
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
        if (device_.GetRenderState(RenderState(i)) != set_up.render_states[i])
            device_.SetRenderState(RenderState(i), set_up.render_states[i]);
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
            if (device_.GetTextureStageState(stage, TextureStageState(i)) != set_up.stage_states[stage][i])
                device_.SetTextureStageState(stage, TextureStageState(i), set_up.stage_states[stage][i]);
        device_.SetTexture(stage, TextureOf(set_up.textures[stage]));
    }
    for (uint32_t index = 0; index < 8; ++index) device_.LightEnable(index, false);
    for (const auto& [index, type] : set_up.lights) {
        Light light;
        light.type = type;
        light.range = 100.0f;
        light.theta = 0.5f;
        light.phi = 1.0f;
        device_.SetLight(index, light);
        device_.LightEnable(index, true);
    }
    MaterialDesc material;
    material.power = set_up.power ? 10.0f : 0.0f;
    device_.SetMaterial(material);
    device_.SetVertexFormat(set_up.fvf);

    // A small triangle in view (on screen for pretransformed vertices), the rest of each vertex 0.
    const bool screen = (set_up.fvf & Fvf::PositionMask) == Fvf::XyzRhw;
    const float corners[3][4] = {{-0.5f, -0.5f, 0.5f, 1.0f}, {0.5f, -0.5f, 0.5f, 1.0f}, {0.0f, 0.5f, 0.5f, 1.0f}};
    const float screen_corners[3][4] = {{1, 1, 0.5f, 1}, {8, 1, 0.5f, 1}, {1, 8, 0.5f, 1}};
    std::vector<uint8_t> vertices(size_t(set_up.stride) * 3);
    for (size_t v = 0; v < 3; ++v)
        std::memcpy(&vertices[v * set_up.stride], screen ? screen_corners[v] : corners[v],
                    std::min<size_t>(set_up.stride, screen ? 16 : 12));
    const uint32_t count = set_up.type == PrimitiveType::PointList ? 3 : 1;
    device_.BeginScene();
    if (set_up.from_buffer) {
        DrawFromBuffers(set_up, vertices, count);
    } else if (set_up.index_size) {
        const uint32_t indices[3] = {0, 1, 2};
        const uint16_t short_indices[3] = {0, 1, 2};
        device_.DrawIndexedPrimitiveUP(set_up.type, 0, 3, count,
                                       set_up.index_size == 4 ? static_cast<const void*>(indices) : short_indices,
                                       set_up.index_size == 4 ? Format::Index32 : Format::Index16, vertices.data(), set_up.stride);
    } else {
        device_.DrawPrimitiveUP(set_up.type, count, vertices.data(), set_up.stride);
    }
    device_.EndScene();
}

}  // namespace platform
