#pragma once
// What both devices share: the state Direct3D keeps (every render state, stage, light, the
// material, transforms, textures, streams), argument checks, and draw calls resolved into one
// description that the concrete device renders or records.
#include <array>
#include <map>

#include "platform/device.h"

namespace platform {

struct LightSlot {
    Light light;
    bool enabled = false;
};

struct DeviceStateBlock {
    std::array<uint32_t, kRenderStateCount> render_states{};
    std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> stage_states{};
    std::array<TexturePtr, kMaxTextureStages> textures{};
    Matrix world, view, projection;
    std::map<uint32_t, LightSlot> lights;
    MaterialDesc material;
    uint32_t fvf = 0;
    VertexBufferPtr stream;
    uint32_t stream_stride = 0;
    IndexBufferPtr indices;
    uint32_t base_vertex_index = 0;
    Viewport viewport;

    // Direct3D's state after device creation.
    static DeviceStateBlock Defaults();
};

// One draw, with its vertices (and indices) resolved to memory and checked.
struct DrawCall {
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t primitive_count = 0;
    uint32_t fvf = 0;
    const uint8_t* vertices = nullptr;  // vertex 0 of the draw (indices count from here)
    uint32_t stride = 0;
    uint32_t vertex_count = 0;          // vertices the draw may reach from `vertices`
    const uint8_t* indices = nullptr;   // null for a draw without indices
    uint32_t index_size = 0;            // 2 or 4
    uint32_t index_count = 0;
    bool user_memory = false;           // a DrawPrimitiveUP form
    // The buffers `vertices` and `indices` lie in (null for a draw from memory).
    VertexBuffer* vertex_buffer = nullptr;
    IndexBuffer* index_buffer = nullptr;
    // The index, or the running number for a draw without indices.
    uint32_t IndexAt(uint32_t i) const;
    uint32_t ElementCount() const { return indices ? index_count : vertex_count; }
};

class DeviceBase : public Device {
public:
    DeviceBase();

    using Device::SetRenderState;
    using Device::SetTextureStageState;

    const BackBufferDesc& GetBackBufferDesc() const override { return desc_; }
    const DeviceCaps& GetCaps() const override { return caps_; }
    Result SetViewport(const Viewport& viewport) override;
    Viewport GetViewport() const override { return state_.viewport; }

    Result SetTransform(TransformState state, const Matrix& m) override;
    Matrix GetTransform(TransformState state) const override;

    Result SetRenderState(RenderState state, uint32_t value) override;
    uint32_t GetRenderState(RenderState state) const override;
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) const override;
    Result SetTexture(uint32_t stage, TexturePtr texture) override;
    TexturePtr GetTexture(uint32_t stage) const override;

    Result SetLight(uint32_t index, const Light& light) override;
    Result GetLight(uint32_t index, Light* light) const override;
    Result LightEnable(uint32_t index, bool enable) override;
    bool GetLightEnable(uint32_t index) const override;
    Result SetMaterial(const MaterialDesc& material) override;
    MaterialDesc GetMaterial() const override { return state_.material; }

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                         Format format, Pool pool, TexturePtr* texture) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                              VertexBufferPtr* buffer) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                             IndexBufferPtr* buffer) override;

    Result SetVertexFormat(uint32_t fvf) override;
    uint32_t GetVertexFormat() const override { return state_.fvf; }
    Result SetStreamSource(uint32_t stream, VertexBufferPtr buffer, uint32_t stride) override;
    Result SetIndices(IndexBufferPtr buffer, uint32_t base_vertex_index) override;

    Result DrawPrimitive(PrimitiveType type, uint32_t start_vertex,
                         uint32_t primitive_count) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t min_index, uint32_t num_vertices,
                                uint32_t start_index, uint32_t primitive_count) override;
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitive_count, const void* vertices,
                           uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t min_index, uint32_t num_vertices,
                                  uint32_t primitive_count, const void* indices,
                                  Format index_format, const void* vertices,
                                  uint32_t stride) override;

    // The whole current state (for tests and for the GL device's translation).
    const DeviceStateBlock& State() const { return state_; }

protected:
    // Every setter reports here (a name and up to three numbers) before it takes effect.
    virtual void OnCall(const char* /*name*/, uint32_t /*a*/ = 0, uint32_t /*b*/ = 0,
                        uint32_t /*c*/ = 0) {}
    // The draw, checked; only called with at least one primitive.
    virtual Result ExecuteDraw(const DrawCall& call) = 0;
    // Lets an implementation make its own texture class (the GL device keeps a GL name in it).
    virtual TexturePtr MakeTexture(uint32_t width, uint32_t height, uint32_t levels,
                                   uint32_t usage, Format format, Pool pool);
    // Likewise for buffers (the GL device keeps a buffer object beside each).
    virtual VertexBufferPtr MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    virtual IndexBufferPtr MakeIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool);

    // A new back buffer: the description and a viewport covering it.
    void AdoptBackBuffer(const BackBufferDesc& desc);

    BackBufferDesc desc_;
    DeviceCaps caps_;
    DeviceStateBlock state_;
    bool in_scene_ = false;

private:
    Result CheckDraw(PrimitiveType type, uint32_t primitive_count) const;
};

}  // namespace platform
