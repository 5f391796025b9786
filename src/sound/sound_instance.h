#pragma once
// One playable sound of the sound manager: a voice of the audio system (stereo, or 3D with its
// own position) holding at most one loaded sound, played, stopped, moved and killed by handle.
#include <cstdint>

#include "platform/audio.h"
#include "shell/log_once.h"

namespace zfx {

using SoundHandle = uint32_t;

// The line a sound file that would not load gives, with the audio system's reason.
void LogLoadFailure(const char* path, platform::Result result);

class SoundInstance {
public:
    SoundInstance() = default;
    ~SoundInstance() { Kill(); }
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    // Takes a voice of the group ("performance") from the audio system. The audio system's
    // refusals (no voice free, a play refused) are written through `refusals`, the manager's,
    // so a script that asks thousands of times at the bound writes each cause once.
    bool Init(platform::AudioSystem* audio, platform::AudioGroup group, bool b3d, CLogOnce* refusals);
    bool Load(const char* path);
    // count 1 plays once, 0 repeats until stopped; each play stops what the instance played.
    bool Play(int count);
    bool SetPosition(float x, float y, float z);
    bool SetDistance(float min, float max);
    void Stop();
    void SetForcePrimary(bool on);
    void SetStayAlive(bool on) { b_stay_alive = on; }
    void Kill();

    platform::AudioPlayId u_play_id = 0;  // the last play, matched against the ended plays
    SoundHandle u_handle = 0;
    platform::AudioVoice u_voice = 0;
    bool b_loaded = false;                // a sound is loaded
    platform::AudioSystem* p_audio = nullptr;  // null until Init ("not initted")
    platform::AudioGroup group = platform::AudioGroup::Effects;
    bool b_primary = false;
    bool b_3d = false;
    bool b_force_primary = false;
    bool b_stay_alive = false;
    bool b_mp3_refused = false;
    CLogOnce* p_refusals = nullptr;

private:
    void ReleaseSound();
};

}  // namespace zfx
