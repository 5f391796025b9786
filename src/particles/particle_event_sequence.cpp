/*
 * Runs one sequence of a particle effect. Reset sets the defaults, the compiler fills v_events,
 * and FixEventTimes, SortEventsByTime and LinkFadeEvents prepare the timeline; linking walks that
 * order from its end, so it needs the sort first. CreatePool makes the particle pool for a device
 * and ReleasePool drops it. Update ages, moves and retires particles, runs the events that are due
 * and emits new ones at the emit rate. Render writes the live particles as camera-facing quads
 * into the shared vertex buffer in batches and draws them with indices that FillParticleIndices
 * lays out.
 */
#include "particles/particle_event_sequence.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "scene/camera_view.h"
#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/log.h"

namespace {

using platform::Vector3;

Vector3 RandomBetween(const Vector3& lo, const Vector3& hi) {
    const float x = RandomFloatBetween(lo.x, hi.x);
    const float y = RandomFloatBetween(lo.y, hi.y);
    const float z = RandomFloatBetween(lo.z, hi.z);
    return {x, y, z};
}

// Clamps to 0 to 255 with rounding: 0.5 gives 127.5 + 0.5, which is 128.
uint32_t ChannelByte(float c) {
    if (c >= 1.0f) return 255;
    if (!(c > 0.0f)) return 0;  // also NaN
    return uint32_t(c * 255.0f + 0.5f);
}

// Orders by time with NaN last, so a broken time cannot break the sort.
bool EarlierEvent(const std::unique_ptr<CParticleEvent>& a, const std::unique_ptr<CParticleEvent>& b) {
    if (std::isnan(a->f_time)) return false;
    if (std::isnan(b->f_time)) return true;
    return a->f_time < b->f_time;
}

// The vertex of a quad corner (cx, cy) turned about Y: R's x axis is (rx, 0, rz).
ParticleVertex Corner(const CParticle& p, float cx, float cy, float rx, float rz, uint32_t colour, float u,
                      float v) {
    // The quad lies in the plane of R's x axis and world Y, so it turns only about the vertical.
    return {p.vec_pos.x + cx * rx, p.vec_pos.y + cy, p.vec_pos.z + cx * rz, colour, u, v};
}

}  // namespace

// Corners are capped at 65536 because 16-bit indices reach no further; for example 6000 vertices
// give 1500 quads of 4, and a negative count gives 0.
int32_t ParticleQuadsFor(int32_t vertex_count) {
    constexpr int32_t kMaxCorners = 65536;
    return std::clamp(vertex_count, 0, kMaxCorners) / kParticleVerticesPerQuad;
}

// Each quad is two triangles sharing corners 0 and 2: quad 1 gives 4,5,6 and 4,6,7. The output
// must hold 6 indices per quad.
void FillParticleIndices(uint16_t* out, int32_t quads) {
    for (int32_t q = 0; q < quads; ++q) {
        const uint16_t c0 = uint16_t(q * kParticleVerticesPerQuad);
        const uint16_t quad[kParticleIndicesPerQuad] = {c0, uint16_t(c0 + 1), uint16_t(c0 + 2),
                                                        c0, uint16_t(c0 + 2), uint16_t(c0 + 3)};
        std::copy(quad, quad + kParticleIndicesPerQuad, out + size_t(q) * kParticleIndicesPerQuad);
    }
}

uint32_t ParticleColorToArgb(const platform::ColorValue& color) {
    return platform::MakeArgb(ChannelByte(color.a), ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b));
}

CParticleEventSequence::CParticleEventSequence() { Reset(); }

CParticleEventSequence::~CParticleEventSequence() { Reset(); }

// Called by the constructor and the destructor. An i_loops of -1 leaves emission uncapped, because
// Update caps only when it is above 0.
void CParticleEventSequence::Reset() {
    vec_emit_radius_min = vec_emit_radius_max = Vector3();
    vec_gravity_min = vec_gravity_max = Vector3();
    i_emitted = 0;
    i_loops = -1;
    i_num_particles = 100;
    f_emit_remainder = 0;
    v_events.clear();
    p_pool.reset();
    // Each id taken with GetResource is released once, here or in SetTexture, before it is
    // dropped.
    if (i_texture_id && g_app.p_manager) g_app.p_manager->Release(i_texture_id);
    i_texture_id = 0;
    p_texture.reset();
    b_texture_fetched = 0;
}

void CParticleEventSequence::SetTexture(const char* file) {
    if (i_texture_id && g_app.p_manager) g_app.p_manager->Release(i_texture_id);
    i_texture_id = 0;
    if (g_app.p_manager) i_texture_id = g_app.p_manager->GetResource(kResTexture, file ? file : "");
    p_texture.reset();
    b_texture_fetched = 0;
}

// b_texture_fetched stops a failed lookup from repeating every frame; SetTexture, CreatePool and
// ReleasePool clear it so the texture is looked up again.
void CParticleEventSequence::FetchTexture() {
    if (p_texture || b_texture_fetched || !i_texture_id || !g_app.b_engine_running || !g_app.p_manager) return;
    b_texture_fetched = 1;
    if (auto* texture = g_app.p_manager->FindAs<CResourceTex>(i_texture_id)) {
        texture->OnDeviceCreated();
        p_texture = texture->p_resource;
    }
}

void CParticleEventSequence::CreatePool(platform::Device* device) {
    p_device = device;
    // The pool holds i_num_particles slots and draws on the shared g_particle_budget.
    p_pool = std::make_unique<CRecyclingArrayDyn<CParticle>>(i_num_particles, &g_particle_budget);
    b_texture_fetched = 0;
    for (auto& event : v_events) event->CreateDeviceObjects(device);
}

void CParticleEventSequence::ReleasePool() {
    p_pool.reset();
    p_texture.reset();
    b_texture_fetched = 0;
    for (auto& event : v_events) event->ReleaseDeviceObjects();
}

void CParticleEventSequence::FixEventTimes() {
    // Each event gets one time, drawn once in its range and shared by every particle of the
    // sequence.
    for (auto& event : v_events) event->f_time = RandomFloatBetween(event->f_time_min, event->f_time_max);
}

void CParticleEventSequence::SortEventsByTime() { std::stable_sort(v_events.begin(), v_events.end(), EarlierEvent); }

void CParticleEventSequence::LinkFadeEvents() {
    // From the end back, the latest fading event met of each class is the next one of the
    // events before it: one pass, however long the timeline.
    std::vector<std::pair<std::type_index, CParticleEvent*>> next_fade;
    // Example with alpha events at 0 (not fading), 1 and 3 (fading): 3 gets null, 1 gets 3, and 0
    // gets 1. A non-fading event is linked but never becomes a target.
    for (size_t i = v_events.size(); i-- > 0;) {
        CParticleEvent& event = *v_events[i];
        const std::type_index type(typeid(event));
        auto found = std::find_if(next_fade.begin(), next_fade.end(), [&](const auto& e) { return e.first == type; });
        event.p_next_fade = found == next_fade.end() ? nullptr : found->second;
        if (!event.b_fade) continue;
        if (found == next_fade.end())
            next_fade.emplace_back(type, &event);
        else
            found->second = &event;
    }
}

void CParticleEventSequence::Update(float dt, const Vector3& origin, const Vector3& inherited_velocity, bool paused) {
    if (!p_pool) return;
    vec_inherited_velocity = inherited_velocity;
    CRecyclingArrayDyn<CParticle>& pool = *p_pool;
    const int32_t made = pool.Size();
    for (int32_t i = 0; i < made; ++i) {
        if (!pool.IsUsed(i)) continue;
        CParticle& p = pool.At(i);
        p.f_age += dt;
        p.f_event_timer += dt;
        // A particle past its lifetime is freed at once and runs no more events.
        if (p.f_age >= p.f_lifetime) {
            pool.Delete(&p);
            continue;
        }
        // Position moves with the velocity from before this step's velocity changes.
        p.vec_pos += p.vec_velocity * dt;
        p.col_color.r += p.col_color_step.r * dt;
        p.col_color.g += p.col_color_step.g * dt;
        p.col_color.b += p.col_color_step.b * dt;
        p.col_color.a += p.col_color_step.a * dt;
        p.vec_velocity += p.vec_velocity_step * dt;
        p.f_size += p.f_size_step * dt;
        // Gravity is drawn afresh for each particle at each update.
        p.vec_velocity += RandomBetween(vec_gravity_min, vec_gravity_max) * dt;
        RunEvents(p);
    }

    // The fraction is carried between updates. Example: 1.5 particles per update emits 1, 1, then
    // 2, leaving 0.5, because the remainder must go above 1 before it is carried.
    const float n = RandomFloatBetween(f_emit_rate_min, f_emit_rate_max) * dt;
    int64_t whole = TruncateToInt64(n);
    f_emit_remainder += n - float(whole);
    if (f_emit_remainder > 1.0f) {
        const int64_t carried = TruncateToInt64(f_emit_remainder);
        if (__builtin_add_overflow(whole, carried, &whole))
            whole = carried > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        f_emit_remainder -= float(carried);
    }
    // Example: 2 loops of 100 particles cap emission at 200; with 190 emitted, at most 10 more are
    // made.
    if (i_loops > 0) {
        const int64_t cap = int64_t(i_loops) * int64_t(i_num_particles);
        if (whole > cap - i_emitted) whole = std::max<int64_t>(cap - i_emitted, 0);
    }
    // While paused the count is still worked out, but nothing comes of it.
    if (paused) return;
    // Emission stops at the first full pool or the first exception from EmitParticle.
    for (int64_t k = 0; k < whole; ++k) {
        if (pool.FreeCount() < 1) {
            pool.ReportIfShortOfBudget();
            break;
        }
        try {
            EmitParticle(origin);
        } catch (const std::exception&) {
            break;
        }
    }
}

void CParticleEventSequence::EmitParticle(const Vector3& origin) {
    CParticle& p = *p_pool->New();
    p.f_lifetime = RandomFloatBetween(f_lifetime_min, f_lifetime_max);
    p.vec_pos = origin + RandomBetween(vec_emit_radius_min, vec_emit_radius_max);
    uint32_t next = 0;
    while (next < v_events.size() && v_events[next]->f_time == 0) v_events[next++]->Apply(p);
    p.it_next_event = next;
    // The inherited velocity is added after the birth events, so it rides on top of any velocity
    // they set.
    p.vec_velocity += vec_inherited_velocity;
    // The count stops at the int32 maximum instead of wrapping.
    if (i_emitted < std::numeric_limits<int32_t>::max()) ++i_emitted;
}

void CParticleEventSequence::RunEvents(CParticle& p) {
    const size_t count = v_events.size();
    // Timer events that send the timer back and forth would replay the timeline without end,
    // and every jump searches the timeline from its start. Each event run and each event a
    // search passes costs one: a particle that has spent twice the timeline in one update stops
    // after its jump and goes on from there in the next, so an update stays linear in the events.
    const size_t budget = 2 * count;
    // Example: a timeline of 5 events gives a budget of 10.
    size_t work = 0;
    size_t i = p.it_next_event;
    while (i < count && v_events[i]->f_time <= p.f_event_timer) {
        const float timer = p.f_event_timer;
        v_events[i]->Apply(p);
        ++work;
        // An unchanged timer means the timeline simply goes on with the next event.
        if (p.f_event_timer == timer) {
            ++i;
            continue;
        }
        // After a jump, the search stops at the first event at or after the new timer; the negated
        // test also passes events with NaN times.
        for (i = 0; i < count && !(v_events[i]->f_time >= p.f_event_timer); ++i) ++work;
        if (work >= budget) break;
    }
    p.it_next_event = uint32_t(i);
}

// first is the slot to resume from and is left after the last slot visited, so a later batch goes
// on where this one stopped. Slots past i_num_particles are never drawn.
int32_t CParticleEventSequence::FillQuads(ParticleVertex* out, int32_t max_quads, int32_t& first, float rx,
                                          float rz) const {
    if (!p_pool) return 0;
    const CRecyclingArrayDyn<CParticle>& pool = *p_pool;
    const int32_t last = std::min(i_num_particles, pool.Size());
    int32_t quads = 0;
    int32_t i = first;
    for (; i < last && quads < max_quads; ++i) {
        if (!pool.IsUsed(i)) continue;
        const CParticle& p = pool.At(i);
        const float s = p.f_size;
        const uint32_t colour = ParticleColorToArgb(p.col_color);
        ParticleVertex* v = out + size_t(quads) * kParticleVerticesPerQuad;
        v[0] = Corner(p, -s, -s, rx, rz, colour, 0, 0);
        v[1] = Corner(p, s, -s, rx, rz, colour, 1, 0);
        v[2] = Corner(p, s, s, rx, rz, colour, 1, 1);
        v[3] = Corner(p, -s, s, rx, rz, colour, 0, 1);
        ++quads;
    }
    first = i;
    return quads;
}

void CParticleEventSequence::Render(const platform::VertexBufferPtr& buffer, const platform::IndexBufferPtr& indices,
                                    int32_t vertex_count, float heading) {
    platform::Device* device = p_device;
    if (!p_pool || !buffer || !indices || !device) return;
    using platform::RenderState;
    device->SetRenderState(RenderState::SrcBlend, uint32_t(i_src_blend));
    device->SetRenderState(RenderState::DestBlend, uint32_t(i_dest_blend));
    FetchTexture();
    device->SetTexture(0, p_texture);

    const float camera_direction = SceneCamera() ? SceneCamera()->f_direction : 0.0f;
    // The quads are turned by the camera's direction less the heading passed in.
    const platform::Matrix r = platform::MatrixRotationY(camera_direction - heading);
    const float rx = r.m[0][0], rz = r.m[0][2];

    const int32_t buffer_quads = int32_t(buffer->GetLength() / (sizeof(ParticleVertex) * kParticleVerticesPerQuad));
    const int32_t index_quads = int32_t(indices->GetLength() / (sizeof(uint16_t) * kParticleIndicesPerQuad));
    // A batch is limited by the vertex count, the vertex buffer and the index buffer, whichever
    // holds fewest quads.
    const int32_t max_quads = std::min({ParticleQuadsFor(vertex_count), buffer_quads, index_quads});
    if (max_quads < 1) return;
    // More live particles than the buffer holds are drawn in several batches.
    int32_t next = 0, drawn = 0;
    const int32_t last = std::min(i_num_particles, p_pool->Size());
    // The loop runs at least once, and the batch is at least 1 quad, so the lock never asks for
    // zero bytes even with no live particles.
    do {
        // Only the corners this batch writes are locked, so only they are copied to the GL buffer.
        const int32_t batch = std::clamp(LiveCount() - drawn, 1, max_quads);
        uint8_t* bytes = nullptr;
        const platform::Result locked = buffer->Lock(
            0, uint32_t(batch) * kParticleVerticesPerQuad * sizeof(ParticleVertex), &bytes, platform::Lock::Discard);
        if (platform::Failed(locked)) {
            // A failed lock ends the draw for this frame.
            log_once.Error("CParticleEventSequence> %s", platform::ResultName(locked));
            return;
        }
        log_once.Forget();
        const int32_t quads = FillQuads(reinterpret_cast<ParticleVertex*>(bytes), batch, next, rx, rz);
        buffer->Unlock();
        drawn += quads;
        device->SetStreamSource(0, buffer, sizeof(ParticleVertex));
        device->SetIndices(indices, 0);
        device->SetVertexFormat(kParticleFvf);
        // Each quad uses 4 vertices and 2 triangles of the index list.
        if (quads > 0)
            device->DrawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0,
                                         uint32_t(quads) * kParticleVerticesPerQuad, 0, uint32_t(quads) * 2);
    } while (next < last);
}
