/*
 * Keeps the state of the Direct3D 8 device interface and checks the arguments of its calls, for
 * the concrete devices to build on. All state lives in one DeviceStateBlock that starts at
 * Direct3D's defaults; setters validate, store, and are read back by the getters. Resources come
 * from the Make* factories, which the Create* methods call only after their checks. Each draw is
 * checked against its buffers and their lengths, then packed into a DrawCall that holds pointers
 * to the first vertex and index the draw may reach, and handed to ExecuteDraw. Most setters,
 * creators and draws first pass their name and a few arguments to OnCall, even when they then
 * fail.
 */
#include "platform/device_base.h"

#include <cstring>

namespace platform {

namespace {

// The numbers 1 to 6 are PointList through TriangleFan; any other number cast to the enum is
// refused.
bool IsPrimitiveType(PrimitiveType type) {
    uint32_t t = uint32_t(type);
    return t >= 1 && t <= 6;
}

// Checks every index (plus nothing else: the base vertex is already folded into `vertices`)
// against the vertices the draw may reach.
bool IndicesInRange(const DrawCall& call) {
    // This is a pass over every index of the draw; with no index_count the draw trivially passes.
    for (uint32_t i = 0; i < call.index_count; ++i)
        if (call.IndexAt(i) >= call.vertex_count) return false;
    return true;
}

}  // namespace

// With no index pointer, draw position i is its own vertex. memcpy reads the index whatever the
// pointer's alignment. Any index_size other than 4 is read as 2 bytes; for example, i = 5 with
// 2-byte indices reads bytes 10 and 11.
uint32_t DrawCall::IndexAt(uint32_t i) const {
    if (!indices) return i;
    if (index_size == 4) {
        uint32_t v;
        std::memcpy(&v, indices + size_t(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, indices + size_t(i) * 2, 2);
    return v;
}

// Every slot from 0 to kRenderStateCount - 1 is filled, including numbers with no named state.
// Stage defaults are taken per stage because some depend on the stage, such as TexCoordIndex and
// the ops of stage 0.
DeviceStateBlock DeviceStateBlock::Defaults() {
    DeviceStateBlock s;
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
        s.render_states[i] = DefaultRenderState(RenderState(i));
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage)
        for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
            s.stage_states[stage][i] = DefaultTextureStageState(stage, TextureStageState(i));
    return s;
}

DeviceBase::DeviceBase() : state_(DeviceStateBlock::Defaults()) {}

// Resets the viewport to the whole back buffer; an 800 x 600 buffer gives {0, 0, 800, 600, 0, 1}.
void DeviceBase::AdoptBackBuffer(const BackBufferDesc& desc) {
    desc_ = desc;
    state_.viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
}

Result DeviceBase::SetViewport(const Viewport& viewport) {
    OnCall("SetViewport", viewport.x, viewport.y);
    // The sums are 64-bit so that a large x plus width cannot wrap past the check. The negated
    // comparisons also refuse NaN depths. Example: x 700 and width 200 on an 800-wide buffer give
    // 900 > 800, which is refused. min_z equal to max_z is allowed.
    if (uint64_t(viewport.x) + viewport.width > desc_.width ||
        uint64_t(viewport.y) + viewport.height > desc_.height || !(viewport.min_z >= 0.0f) ||
        !(viewport.max_z <= 1.0f) || viewport.min_z > viewport.max_z)
        return Result::InvalidCall;
    state_.viewport = viewport;
    return Result::Ok;
}

Result DeviceBase::SetTransform(TransformState state, const Matrix& m) {
    OnCall("SetTransform", uint32_t(state));
    // Only these three transforms are kept; any other number fails and changes nothing.
    switch (state) {
        case TransformState::World: state_.world = m; return Result::Ok;
        case TransformState::View: state_.view = m; return Result::Ok;
        case TransformState::Projection: state_.projection = m; return Result::Ok;
    }
    return Result::InvalidCall;
}

Matrix DeviceBase::GetTransform(TransformState state) const {
    switch (state) {
        case TransformState::World: return state_.world;
        case TransformState::View: return state_.view;
        case TransformState::Projection: return state_.projection;
    }
    // An unknown transform reads as a default-constructed Matrix.
    return Matrix{};
}

Result DeviceBase::SetRenderState(RenderState state, uint32_t value) {
    OnCall("SetRenderState", uint32_t(state), value);
    // The bound is the table size, not the named states, so any number under 176 is stored and
    // read back.
    if (uint32_t(state) >= kRenderStateCount) return Result::InvalidCall;
    state_.render_states[uint32_t(state)] = value;
    return Result::Ok;
}

uint32_t DeviceBase::GetRenderState(RenderState state) const {
    // An out-of-range state reads as 0 rather than failing.
    if (uint32_t(state) >= kRenderStateCount) return 0;
    return state_.render_states[uint32_t(state)];
}

Result DeviceBase::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    OnCall("SetTextureStageState", stage, uint32_t(state), value);
    // Both the stage and the state number must lie inside the table; an out-of-range read gives 0.
    if (stage >= kMaxTextureStages || uint32_t(state) >= kTextureStageStateCount)
        return Result::InvalidCall;
    state_.stage_states[stage][uint32_t(state)] = value;
    return Result::Ok;
}

uint32_t DeviceBase::GetTextureStageState(uint32_t stage, TextureStageState state) const {
    if (stage >= kMaxTextureStages || uint32_t(state) >= kTextureStageStateCount) return 0;
    return state_.stage_states[stage][uint32_t(state)];
}

Result DeviceBase::SetTexture(uint32_t stage, TexturePtr texture) {
    // A null texture is accepted and unbinds the stage. The shared pointer keeps a bound texture
    // alive until it is replaced.
    OnCall("SetTexture", stage, texture ? 1u : 0u);
    if (stage >= kMaxTextureStages) return Result::InvalidCall;
    state_.textures[stage] = std::move(texture);
    return Result::Ok;
}

TexturePtr DeviceBase::GetTexture(uint32_t stage) const {
    if (stage >= kMaxTextureStages) return nullptr;
    return state_.textures[stage];
}

Result DeviceBase::SetLight(uint32_t index, const Light& light) {
    OnCall("SetLight", index, uint32_t(light.type));
    // Only Point, Spot and Directional are accepted. Range is checked only for point and spot
    // lights, and the negated test also refuses NaN. The index is not bounded, so every new index
    // adds an entry, and the entry's enabled flag is left as it was.
    uint32_t t = uint32_t(light.type);
    if (t < 1 || t > 3) return Result::InvalidCall;
    if (light.type != LightType::Directional && !(light.range >= 0.0f)) return Result::InvalidCall;
    state_.lights[index].light = light;
    return Result::Ok;
}

Result DeviceBase::GetLight(uint32_t index, Light* light) const {
    // A null out-pointer or an index with no entry fails. An entry made only by LightEnable
    // returns the light it was given when that entry was created.
    auto it = state_.lights.find(index);
    if (!light || it == state_.lights.end()) return Result::InvalidCall;
    *light = it->second.light;
    return Result::Ok;
}

Result DeviceBase::LightEnable(uint32_t index, bool enable) {
    OnCall("LightEnable", index, enable ? 1u : 0u);
    // The subscript creates an entry for an unseen index, even when disabling it, so GetLight then
    // succeeds for that index.
    state_.lights[index].enabled = enable;
    return Result::Ok;
}

bool DeviceBase::GetLightEnable(uint32_t index) const {
    // An unseen index reads as disabled without creating an entry.
    auto it = state_.lights.find(index);
    return it != state_.lights.end() && it->second.enabled;
}

Result DeviceBase::SetMaterial(const MaterialDesc& material) {
    OnCall("SetMaterial");
    state_.material = material;
    return Result::Ok;
}

TexturePtr DeviceBase::MakeTexture(uint32_t width, uint32_t height, uint32_t levels,
                                   uint32_t usage, Format format, Pool pool) {
    return std::make_shared<Texture>(width, height, levels, usage, format, pool);
}

Result DeviceBase::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                 uint32_t usage, Format format, Pool pool, TexturePtr* texture) {
    OnCall("CreateTexture", width, height, uint32_t(format));
    if (!texture) return Result::InvalidCall;
    // Clearing the output first means every failure leaves *texture null. levels 0 passes the
    // chain check and means the full chain. Sizes are bounded by the caps, 2048 by default.
    texture->reset();
    if (width == 0 || height == 0 || !IsTextureFormat(format)) return Result::InvalidCall;
    if (width > caps_.max_texture_width || height > caps_.max_texture_height)
        return Result::InvalidCall;
    if (levels > Texture::FullChainLength(width, height)) return Result::InvalidCall;
    *texture = MakeTexture(width, height, levels, usage, format, pool);
    // A null texture from MakeTexture is reported as OutOfMemory.
    return *texture ? Result::Ok : Result::OutOfMemory;
}

// Buffers are limited to 64 MiB: more is a corrupt count, not a real mesh.
static constexpr uint32_t kMaxBufferBytes = 64u << 20;

VertexBufferPtr DeviceBase::MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) {
    return std::make_shared<VertexBuffer>(length, usage, fvf, pool);
}

IndexBufferPtr DeviceBase::MakeIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool) {
    return std::make_shared<IndexBuffer>(length, usage, format, pool);
}

Result DeviceBase::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBufferPtr* buffer) {
    OnCall("CreateVertexBuffer", length, fvf);
    if (!buffer) return Result::InvalidCall;
    // As with textures, a failure leaves the output null. The factory result is not checked for
    // null, so a valid length always returns Ok.
    buffer->reset();
    if (length == 0 || length > kMaxBufferBytes) return Result::InvalidCall;
    *buffer = MakeVertexBuffer(length, usage, fvf, pool);
    return Result::Ok;
}

Result DeviceBase::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBufferPtr* buffer) {
    OnCall("CreateIndexBuffer", length, uint32_t(format));
    if (!buffer) return Result::InvalidCall;
    buffer->reset();
    if (length == 0 || length > kMaxBufferBytes) return Result::InvalidCall;
    // Only 16-bit and 32-bit index formats make a buffer; their sizes come from IndexSize.
    if (format != Format::Index16 && format != Format::Index32) return Result::InvalidCall;
    *buffer = MakeIndexBuffer(length, usage, format, pool);
    return Result::Ok;
}

Result DeviceBase::SetVertexFormat(uint32_t fvf) {
    OnCall("SetVertexFormat", fvf);
    // A stride of 0 marks a format that is not drawn; the previous format stays set.
    if (FvfStride(fvf) == 0) return Result::InvalidCall;
    state_.fvf = fvf;
    return Result::Ok;
}

Result DeviceBase::SetStreamSource(uint32_t stream, VertexBufferPtr buffer, uint32_t stride) {
    OnCall("SetStreamSource", stream, stride);
    // Only stream 0 exists. A null buffer unbinds it whatever the stride. The stride is compared
    // with the vertex format only when drawing, because the format can change in between.
    if (stream != 0) return Result::InvalidCall;
    if (buffer && stride == 0) return Result::InvalidCall;
    state_.stream = std::move(buffer);
    state_.stream_stride = stride;
    return Result::Ok;
}

Result DeviceBase::SetIndices(IndexBufferPtr buffer, uint32_t base_vertex_index) {
    OnCall("SetIndices", base_vertex_index);
    // Nothing is checked here; the base vertex index is tested against the vertex buffer at each
    // indexed draw.
    state_.indices = std::move(buffer);
    state_.base_vertex_index = base_vertex_index;
    return Result::Ok;
}

// These are the checks shared by all four draws: a known primitive type, a vertex format with a
// stride (one is needed before any draw), and a count within the caps.
Result DeviceBase::CheckDraw(PrimitiveType type, uint32_t primitive_count) const {
    if (!IsPrimitiveType(type)) return Result::InvalidCall;
    uint32_t stride = FvfStride(state_.fvf);
    if (stride == 0) return Result::InvalidCall;
    if (primitive_count > caps_.max_primitive_count) return Result::InvalidCall;
    return Result::Ok;
}

Result DeviceBase::DrawPrimitive(PrimitiveType type, uint32_t start_vertex,
                                 uint32_t primitive_count) {
    OnCall("DrawPrimitive", uint32_t(type), start_vertex, primitive_count);
    if (Result r = CheckDraw(type, primitive_count); Failed(r)) return r;
    VertexBuffer* vb = state_.stream.get();
    uint32_t stride = state_.stream_stride;
    // A locked buffer cannot be drawn. The stride may exceed the format's size (padding) but not
    // fall short of it.
    if (!vb || vb->IsLocked() || stride < FvfStride(state_.fvf)) return Result::InvalidCall;
    // Only whole vertices count. Example: 1000 bytes at stride 32 give 31 vertices; 10 triangles
    // of a list need 30, so start_vertex 1 fits and 2 is refused.
    uint64_t available = vb->GetLength() / stride;
    uint64_t count = VertexCountOf(type, primitive_count);
    if (uint64_t(start_vertex) + count > available) return Result::InvalidCall;
    // A zero count passes every range check and succeeds without reaching ExecuteDraw.
    if (primitive_count == 0) return Result::Ok;
    DrawCall call;
    call.type = type;
    call.primitive_count = primitive_count;
    call.fvf = state_.fvf;
    call.vertices = vb->Data() + size_t(start_vertex) * stride;
    call.stride = stride;
    call.vertex_count = uint32_t(count);
    call.vertex_buffer = vb;
    return ExecuteDraw(call);
}

Result DeviceBase::DrawIndexedPrimitive(PrimitiveType type, uint32_t min_index,
                                        uint32_t num_vertices, uint32_t start_index,
                                        uint32_t primitive_count) {
    OnCall("DrawIndexedPrimitive", uint32_t(type), start_index, primitive_count);
    (void)min_index;
    (void)num_vertices;
    if (Result r = CheckDraw(type, primitive_count); Failed(r)) return r;
    VertexBuffer* vb = state_.stream.get();
    IndexBuffer* ib = state_.indices.get();
    uint32_t stride = state_.stream_stride;
    if (!vb || !ib || vb->IsLocked() || ib->IsLocked() || stride < FvfStride(state_.fvf))
        return Result::InvalidCall;
    uint64_t available = vb->GetLength() / stride;
    // base_vertex_index may equal the vertex total; then vertex_count is 0 and any index fails the
    // range test.
    if (state_.base_vertex_index > available) return Result::InvalidCall;
    uint64_t count = VertexCountOf(type, primitive_count);
    // Example: 600 bytes of Index16 hold 300 indices; start_index 295 plus 6 indices gives 301 and
    // is refused.
    uint64_t index_total = ib->GetLength() / ib->IndexSize();
    if (uint64_t(start_index) + count > index_total) return Result::InvalidCall;
    if (primitive_count == 0) return Result::Ok;
    DrawCall call;
    call.type = type;
    call.primitive_count = primitive_count;
    call.fvf = state_.fvf;
    call.vertices = vb->Data() + size_t(state_.base_vertex_index) * stride;
    call.stride = stride;
    // The vertices reach from the base to the buffer's end, so indices count from the base.
    call.vertex_count = uint32_t(available - state_.base_vertex_index);
    call.indices = ib->Data() + size_t(start_index) * ib->IndexSize();
    call.index_size = ib->IndexSize();
    call.index_count = uint32_t(count);
    call.vertex_buffer = vb;
    call.index_buffer = ib;
    // An index beyond the buffer would read other memory; Direct3D leaves that undefined, we
    // refuse the draw. The buffer's largest index usually settles it without a pass.
    if (ib->MaxIndex() >= call.vertex_count && !IndicesInRange(call)) return Result::InvalidCall;
    return ExecuteDraw(call);
}

Result DeviceBase::DrawPrimitiveUP(PrimitiveType type, uint32_t primitive_count,
                                   const void* vertices, uint32_t stride) {
    OnCall("DrawPrimitiveUP", uint32_t(type), primitive_count, stride);
    if (Result r = CheckDraw(type, primitive_count); Failed(r)) return r;
    // User memory has no length to check; the caller's block must hold vertex_count vertices at
    // the given stride.
    if (!vertices || stride < FvfStride(state_.fvf)) return Result::InvalidCall;
    if (primitive_count == 0) return Result::Ok;
    DrawCall call;
    call.type = type;
    call.primitive_count = primitive_count;
    call.fvf = state_.fvf;
    call.vertices = static_cast<const uint8_t*>(vertices);
    call.stride = stride;
    call.vertex_count = VertexCountOf(type, primitive_count);
    call.user_memory = true;
    // Direct3D unsets the stream after a from-memory draw.
    state_.stream.reset();
    state_.stream_stride = 0;
    return ExecuteDraw(call);
}

Result DeviceBase::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t min_index,
                                          uint32_t num_vertices, uint32_t primitive_count,
                                          const void* indices, Format index_format,
                                          const void* vertices, uint32_t stride) {
    OnCall("DrawIndexedPrimitiveUP", uint32_t(type), num_vertices, primitive_count);
    if (Result r = CheckDraw(type, primitive_count); Failed(r)) return r;
    if (!vertices || !indices || stride < FvfStride(state_.fvf)) return Result::InvalidCall;
    if (index_format != Format::Index16 && index_format != Format::Index32)
        return Result::InvalidCall;
    if (primitive_count == 0) return Result::Ok;
    DrawCall call;
    call.type = type;
    call.primitive_count = primitive_count;
    call.fvf = state_.fvf;
    call.vertices = static_cast<const uint8_t*>(vertices);
    call.stride = stride;
    // The caller promises the indices lie in min_index .. min_index + num_vertices - 1.
    call.vertex_count = uint32_t(std::min<uint64_t>(uint64_t(min_index) + num_vertices, 0xFFFFFFFFu));
    call.indices = static_cast<const uint8_t*>(indices);
    call.index_size = index_format == Format::Index32 ? 4 : 2;
    call.index_count = VertexCountOf(type, primitive_count);
    call.user_memory = true;
    // With no MaxIndex for user memory, every index is scanned. A refusal returns before the
    // bindings are cleared, so they survive the failed draw.
    if (!IndicesInRange(call)) return Result::InvalidCall;
    // Unlike DrawPrimitiveUP, this also unbinds the index buffer.
    state_.stream.reset();
    state_.stream_stride = 0;
    state_.indices.reset();
    return ExecuteDraw(call);
}

}  // namespace platform
