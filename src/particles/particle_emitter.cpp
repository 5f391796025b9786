/*
 * A script is read from disk or an archive and compiled into sequences; Think moves the emitter
 * with its parent and updates each sequence; DrawParticles sets render states and draws every
 * sequence through one vertex and index buffer shared by all emitters. The first
 * CreateDeviceObjects that finds those buffers missing makes them, and they are dropped when the
 * last emitter goes or any emitter releases its device objects; device events go through those two
 * methods.
 */
#include "particles/particle_emitter.h"

#include <algorithm>
#include <vector>

#include "platform/byte_io.h"
#include "platform/file_open.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/zip_archive.h"
#include "world/ent.h"
#include "platform/file_reader.h"

platform::VertexBufferPtr g_p_particle_vb;
platform::IndexBufferPtr g_p_particle_ib;
// Live emitters; the first constructed and the last destroyed drop the shared buffers.
int32_t g_i_emitter_count = 0;

namespace {

void ReleaseSharedBuffers() {
    g_p_particle_vb.reset();
    g_p_particle_ib.reset();
}

// The indices of every quad a vertex buffer of `vertex_count` corners holds, written once.
platform::Result MakeQuadIndices(platform::Device* device, int32_t vertex_count, platform::IndexBufferPtr* out) {
    // A buffer too small for one quad draws nothing; its index buffer still holds one.
    const int32_t quads = std::max(ParticleQuadsFor(vertex_count), 1);
    // Quads times indices per quad times two bytes for each 16-bit index.
    const uint32_t bytes = uint32_t(quads) * kParticleIndicesPerQuad * sizeof(uint16_t);
    platform::Result made = device->CreateIndexBuffer(bytes, platform::Usage::WriteOnly, platform::Format::Index16,
                                                      platform::Pool::Default, out);
    if (platform::Failed(made)) return made;
    uint8_t* data = nullptr;
    made = (*out)->Lock(0, bytes, &data, 0);
    // On a failed lock the created buffer stays in *out; CreateDeviceObjects resets it.
    if (platform::Failed(made)) return made;
    FillParticleIndices(reinterpret_cast<uint16_t*>(data), quads);
    return (*out)->Unlock();
}

enum class ScriptRead { Read, Unreadable, TooLarge };

// A particle script is read whole, from disk or an archive alike; one larger than a script may
// be is not read at all.
ScriptRead ReadScriptFromDisk(const char* path, std::vector<uint8_t>& text) {
    uint64_t size = 0;
    // A size known to be too large refuses the file unread; when the size cannot be learnt, the
    // read itself is bounded by kMaxScriptBytes.
    if (platform::RegularFileSize(path, &size) && size > CParticleEmitter::kMaxScriptBytes) return ScriptRead::TooLarge;
    return platform::ReadWholeFile(path, CParticleEmitter::kMaxScriptBytes, &text) ? ScriptRead::Read
                                                                                    : ScriptRead::Unreadable;
}

ScriptRead ReadScriptFromArchive(CZipArchive* archive, const char* path, std::vector<uint8_t>& text) {
    if (!archive || !archive->IsOpen()) return ScriptRead::Unreadable;
    uint64_t size = 0;
    // The member's size is checked the same way before it is unpacked; a closed or absent archive
    // is unreadable.
    if (archive->MemberSize(path, &size) && size > CParticleEmitter::kMaxScriptBytes) return ScriptRead::TooLarge;
    return archive->LoadFile(path, text) ? ScriptRead::Read : ScriptRead::Unreadable;
}

}  // namespace

CParticleEmitter::CParticleEmitter() {
    // With no emitter alive the shared buffers are dropped, so the next CreateDeviceObjects makes
    // them anew at its emitter's buffer size.
    if (g_i_emitter_count == 0) ReleaseSharedBuffers();
    ++g_i_emitter_count;
    SetName("Emitter");
    i_type = kThingParticleEmitter;
    b_rebuild_matrix = 0;
    UpdateWorldMatrix();
    Reset();
}

CParticleEmitter::~CParticleEmitter() {
    Reset();
    if (--g_i_emitter_count <= 0) {
        g_i_emitter_count = 0;
        ReleaseSharedBuffers();
    }
}

void CParticleEmitter::Reset() {
    SetSortLevel(kSortLevel);
    // Restart runs over the now empty list, so here it only stops the emitter.
    v_sequences.clear();
    i_vb_size = kVertexBufferSize;
    vec_origin_min = vec_origin_max = Vector3();
    Restart();
}

void CParticleEmitter::Start() { b_running = 1; }
void CParticleEmitter::Stop() { b_running = 0; }

// Pools are emptied and emission counts zeroed, but the emitter stays stopped until Start.
void CParticleEmitter::Restart() {
    Stop();
    for (auto& sequence : v_sequences) {
        if (sequence->p_pool) sequence->p_pool->DeleteAll();
        sequence->i_emitted = 0;
    }
}

void CParticleEmitter::SetKillTimer(int32_t ms) {
    // DrawParticles watches the timer and sets b_kill once it is ready, whether or not anything
    // was drawn.
    b_kill_timer_armed = 1;
    timer_kill.SetInterval(ms);
}

bool CParticleEmitter::LoadScript(const char* path) {
    if (!path) path = "";
    // Kept so compile errors can name the script.
    CopyText(st_script_path, sizeof st_script_path, path);
    CScriptEngine* engine = g_app.p_script_engine;
    std::vector<uint8_t> text;
    // A file on disk that cannot be read skips the resource archive.
    ScriptRead read = FileExistsOnDisk(path)
                          ? ReadScriptFromDisk(path, text)
                          : ReadScriptFromArchive(engine ? &engine->zip_resource : nullptr, path, text);
    // Fallbacks: the same path beside the executable, then the main archive; a file found there
    // but unreadable, or found nowhere, fails without compiling.
    if (read == ScriptRead::Unreadable) {
        const std::string beside_exe = std::string(GetExeDirCached()) + path;
        if (FileExistsOnDisk(beside_exe.c_str())) {
            read = ReadScriptFromDisk(beside_exe.c_str(), text);
            if (read == ScriptRead::Unreadable) {
                LogMsg("File %s not found, can't init particle system.", path);
                return false;
            }
        } else if (engine && engine->zip_main.IsOpen()) {
            read = ReadScriptFromArchive(&engine->zip_main, path, text);
            if (read == ScriptRead::Unreadable) {
                LogError("Couldn't open %s from regular or packed file.", path);
                return false;
            }
        } else {
            LogMsg("File %s not found, can't init particle system.", path);
            return false;
        }
    }
    if (read == ScriptRead::TooLarge) {
        // Found, so refused as the compiler refuses it: the emitter runs empty.
        ReleaseDeviceObjects();
        ReportCompileError(TooLargeMessage(), 0);
    } else {
        // The bytes read carry no terminator; Compile takes a C string, so the script ends at its
        // first zero byte.
        text.push_back(0);
        Compile(reinterpret_cast<const char*>(text.data()));
    }
    // Reached for any found script, even one that failed, which has no sequences to run.
    Start();
    return true;
}

Vector3 CParticleEmitter::InheritedVelocity() const {
    // Zero without a parent or with inheritance off; otherwise the parent's motion scaled by the
    // factor and the frame step.
    if (!p_parent || !b_inherit_velocity) return Vector3();
    // Only an entity has a motion of its own to pass on.
    const auto* entity = dynamic_cast<const CEnt*>(p_parent);
    if (!entity) return Vector3();
    return entity->v_move * (f_velocity_factor * g_step);
}

void CParticleEmitter::Think() {
    if (p_parent) v_pos = p_parent->v_pos + v_offset;
    Update(g_step, InheritedVelocity());
}

void CParticleEmitter::Update(float dt, const Vector3& inherited_velocity) {
    if (!b_running) return;
    // In frame-follow mode the particles live in the emitter's frame, which the world matrix
    // carries; otherwise they are emitted at their place in the world.
    const Vector3 origin = b_frame_follow ? vec_origin : vec_origin + v_pos;
    // Sequences are updated even when paused; they receive the pause flag.
    for (auto& sequence : v_sequences) sequence->Update(dt, origin, inherited_velocity, b_paused != 0);
}

void CParticleEmitter::Render() { DrawParticles(); }

void CParticleEmitter::DrawParticles() {
    platform::Device* device = p_device;
    if (b_running && device) {
        using platform::RenderState;
        if (b_frame_follow && p_parent) {
            // The parent's facing is copied and the world matrix rebuilt before it is set.
            f_direction = p_parent->f_direction;
            UpdateWorldMatrix();
        }
        device->SetTransform(platform::TransformState::World, mat_world);
        // Only fog is read back and restored; the other states are left at fixed values after
        // drawing.
        const uint32_t fog = device->GetRenderState(RenderState::FogEnable);
        device->SetRenderState(RenderState::FogEnable, false);
        device->SetRenderState(RenderState::ZWriteEnable, false);
        device->SetRenderState(RenderState::Lighting, false);
        device->SetRenderState(RenderState::AlphaBlendEnable, true);
        // Every device we draw on compares alpha with greater-or-equal.
        device->SetRenderState(RenderState::AlphaTestEnable, true);
        device->SetRenderState(RenderState::AlphaRef, 1);
        device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::GreaterEqual);
        // Sequences draw only while both shared buffers exist, with this emitter's buffer size.
        if (g_p_particle_vb && g_p_particle_ib)
            for (auto& sequence : v_sequences)
                sequence->Render(g_p_particle_vb, g_p_particle_ib, i_vb_size, f_direction);
        device->SetRenderState(RenderState::AlphaBlendEnable, false);
        device->SetRenderState(RenderState::CullMode, platform::CullMode::None);
        device->SetRenderState(RenderState::ShadeMode, platform::ShadeMode::Gouraud);
        device->SetRenderState(RenderState::Lighting, true);
        device->SetRenderState(RenderState::ZWriteEnable, true);
        device->SetRenderState(RenderState::FogEnable, fog);
    }
    if (b_kill_timer_armed && timer_kill.IsReady()) {
        b_kill_timer_armed = 0;
        b_kill = 1;
    }
}

platform::Result CParticleEmitter::CreateDeviceObjects(platform::Device* device) {
    if (!device) return platform::Result::Ok;
    p_device = device;
    // The first emitter to find the buffers missing sizes them by its own i_vb_size; later ones
    // reuse them as they are.
    if (!g_p_particle_vb) {
        const platform::Result created = device->CreateVertexBuffer(
            uint32_t(i_vb_size) * sizeof(ParticleVertex), platform::Usage::Dynamic | platform::Usage::WriteOnly,
            kParticleFvf, platform::Pool::Default, &g_p_particle_vb);
        // A failure returns before the pools are made and before Start.
        if (platform::Failed(created)) {
            g_p_particle_vb.reset();
            LogError("Error creating particle VB");
            return created;
        }
    }
    if (!g_p_particle_ib) {
        const platform::Result created = MakeQuadIndices(device, i_vb_size, &g_p_particle_ib);
        if (platform::Failed(created)) {
            g_p_particle_ib.reset();
            LogError("Error creating particle IB");
            return created;
        }
    }
    for (auto& sequence : v_sequences) sequence->CreatePool(device);
    Start();
    return platform::Result::Ok;
}

// Dropping the shared buffers affects every emitter until one of them creates device objects
// again.
void CParticleEmitter::ReleaseDeviceObjects() {
    for (auto& sequence : v_sequences) sequence->ReleasePool();
    ReleaseSharedBuffers();
}

void CParticleEmitter::OnDeviceRestored() { CreateDeviceObjects(g_app.p_device); }
void CParticleEmitter::OnDeviceCreated() { CreateDeviceObjects(g_app.p_device); }
void CParticleEmitter::OnDeviceDestroyed() { ReleaseDeviceObjects(); }
void CParticleEmitter::OnDeviceLost() { ReleaseDeviceObjects(); }
