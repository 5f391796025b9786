#pragma once
// A thing that shows one particle effect described by a particle-script file (".pss"): it finds
// and compiles the file into event sequences, advances them every logic step and draws them every
// frame through the vertex buffer all emitters share. It usually follows a parent visual (set
// with SetParent); in frame-follow mode its particles live in its own frame and turn with it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "particles/particle_event_sequence.h"
#include "particles/particle_token.h"
#include "platform/device.h"
#include "scene/visual.h"
#include "shell/timer.h"

// The vertex buffer of every emitter and the index buffer of its quads (null while none has made
// them), and the live emitters.
extern platform::VertexBufferPtr g_p_particle_vb;
extern platform::IndexBufferPtr g_p_particle_ib;
extern int32_t g_i_emitter_count;

class CParticleEmitter : public CVisual {
public:
    static constexpr int32_t kSortLevel = 100000;
    static constexpr int32_t kVertexBufferSize = 6000;
    static constexpr size_t kMaxScriptPath = 255;
    // The pools of all the emitter's sequences together hold no more (the compiler cuts
    // NumParticles to what is left).
    static constexpr int32_t kMaxParticles = 100000;
    // The game's own scripts are about a kilobyte; a larger one is refused whole.
    static constexpr size_t kMaxScriptBytes = size_t(1) << 20;

    CParticleEmitter();
    ~CParticleEmitter() override;

    void Think() override;
    void Render() override;
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override;
    void OnDeviceLost() override;

    virtual void Update(float dt, const Vector3& inherited_velocity);
    virtual void DrawParticles();
    virtual platform::Result CreateDeviceObjects(platform::Device* device);
    virtual void ReleaseDeviceObjects();
    // Replaces the sequences by those of the script text; false (no sequences, st_last_error
    // holding the message) after an error, which is logged, followed by a line naming the
    // script file the emitter was loaded from, when there is one, and the line of the error.
    virtual bool Compile(const char* script);
    virtual void Reset();
    virtual void Start();
    virtual void Stop();
    // Stops and empties every pool.
    virtual void Restart();
    virtual bool IsRunning() const { return b_running != 0; }

    // Finds the script on disk, in the resource archive, under the executable's directory and
    // in the main archive, in that order; compiles and starts it. False when it was not found.
    bool LoadScript(const char* path);
    // The emitter marks itself killed at the first draw after ms milliseconds.
    void SetKillTimer(int32_t ms);

    std::string st_last_error;
    Vector3 vec_origin_min;
    Vector3 vec_origin_max;
    Vector3 vec_origin;
    std::vector<std::unique_ptr<CParticleEventSequence>> v_sequences;
    uint8_t b_running = 0;
    uint8_t b_inherit_velocity = 0;
    uint8_t b_paused = 0;
    int32_t i_vb_size = kVertexBufferSize;
    platform::Device* p_device = nullptr;
    char st_script_path[kMaxScriptPath + 1] = {};
    uint8_t b_frame_follow = 0;
    float f_velocity_factor = 5000.0f;
    CTimer timer_kill;
    uint8_t b_kill_timer_armed = 0;

private:
    static std::string TooLargeMessage();
    // Empties the emitter and logs the message and where it was met (line 0: nowhere in the text).
    void ReportCompileError(const std::string& message, int32_t line);
    void ParseSystemBlock(ParticleTokenIt& it, ParticleTokenIt end);
    void ParseSequenceBlock(CParticleEventSequence& sequence, ParticleTokenIt& it, ParticleTokenIt end);
    void ParseSequenceProperty(CParticleEventSequence& sequence, ParticleTokenIt& it, ParticleTokenIt end);
    void ParseEvent(CParticleEventSequence& sequence, ParticleTokenIt& it, ParticleTokenIt end);
    Vector3 InheritedVelocity() const;
};
