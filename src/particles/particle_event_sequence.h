#pragma once
// One stream of particles of an emitter: its emission settings, texture and blending, the sorted
// timeline of its events, and the pool its particles live in. Update moves, ages, retires and
// emits once per logic step; Render writes camera-facing quads into the shared vertex buffer and
// draws them through the shared index buffer.
#include <cstdint>
#include <memory>
#include <vector>

#include "particles/particle.h"
#include "particles/particle_event.h"
#include "particles/recycling_array.h"
#include "platform/device.h"
#include "platform/math.h"
#include "shell/log_once.h"

// One corner of a particle's quad in the shared buffer (format Xyz | Diffuse | Tex1).
struct ParticleVertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 24);
inline constexpr uint32_t kParticleFvf = platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex1;
// A quad's four corners c0 c1 c2 c3 are drawn as the triangles c0 c1 c2 and c0 c2 c3: shared
// corners are written, uploaded and transformed once.
inline constexpr int32_t kParticleVerticesPerQuad = 4;
inline constexpr int32_t kParticleIndicesPerQuad = 6;
// The quads the shared index buffer describes for a vertex buffer of `vertex_count` corners
// (16-bit indices reach 65,536 corners at most).
int32_t ParticleQuadsFor(int32_t vertex_count);
// Writes the indices of `quads` quads, six 16-bit indices each.
void FillParticleIndices(uint16_t* out, int32_t quads);

// The colour as 0xAARRGGBB; each channel clamped to 0..1 (NaN as 0), rounded to a byte.
uint32_t ParticleColorToArgb(const platform::ColorValue& color);

class CParticleEventSequence {
public:
    CParticleEventSequence();
    virtual ~CParticleEventSequence();
    CParticleEventSequence(const CParticleEventSequence&) = delete;
    CParticleEventSequence& operator=(const CParticleEventSequence&) = delete;

    void Reset();
    void SetTexture(const char* file);
    void FetchTexture();
    void CreatePool(platform::Device* device);
    void ReleasePool();

    void FixEventTimes();
    void SortEventsByTime();
    void LinkFadeEvents();

    void Update(float dt, const platform::Vector3& origin, const platform::Vector3& inherited_velocity,
                bool paused);
    void EmitParticle(const platform::Vector3& origin);
    void RunEvents(CParticle& particle);
    // Draws the live particles in batches of as many quads as the buffers hold.
    void Render(const platform::VertexBufferPtr& buffer, const platform::IndexBufferPtr& indices, int32_t vertex_count,
                float heading);

    // Writes the quads of the live particles from slot `first` on into out (room for `max_quads`),
    // turned by rotation R's x axis (rx, rz); returns the quads written and moves first past them.
    int32_t FillQuads(ParticleVertex* out, int32_t max_quads, int32_t& first, float rx, float rz) const;
    int32_t LiveCount() const { return p_pool ? p_pool->i_count : 0; }

    std::vector<std::unique_ptr<CParticleEvent>> v_events;
    platform::Vector3 vec_inherited_velocity;
    std::unique_ptr<CRecyclingArrayDyn<CParticle>> p_pool;
    float f_lifetime_min = 0, f_lifetime_max = 0;
    float f_emit_rate_min = 0, f_emit_rate_max = 0;
    int32_t i_loops = -1;
    platform::Vector3 vec_emit_radius_min, vec_emit_radius_max;
    platform::Vector3 vec_gravity_min, vec_gravity_max;
    platform::TexturePtr p_texture;
    platform::Device* p_device = nullptr;
    int32_t i_num_particles = 100;
    int32_t i_dest_blend = int32_t(platform::BlendFactor::InvSrcAlpha);
    int32_t i_src_blend = int32_t(platform::BlendFactor::SrcAlpha);
    int32_t i_emitted = 0;
    int32_t i_texture_id = 0;
    float f_emit_remainder = 0;
    // A texture that could not be had is asked for again only after the next pool creation.
    uint8_t b_texture_fetched = 0;
    // A buffer that will not lock fails every frame.
    CLogOnce log_once;
};
