/*
 * Wraps one voice of the audio system for the sound manager: Init takes the voice, Load puts one
 * sound file on it, Play starts it and keeps the play id, and Kill stops, unloads and destroys the
 * voice. Refused voices and plays go through the shared CLogOnce; load failures go to the plain
 * log. Load and Play refuse until Init has set p_audio and a voice.
 */
#include "sound/sound_instance.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "script/script_charge.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

namespace zfx {
namespace {

// The audio system's reason, with the bounds a sound passed when it was too large.
std::string LoadFailureText(platform::Result r) {
    // The bounds are shown rounded down: >> 20 gives whole MB, / 60 whole minutes.
    if (r != platform::Result::FileTooLarge) return platform::ResultName(r);
    char text[160];
    std::snprintf(text, sizeof text, "%s: a sound file holds at most %u MB, an effect at most %u minutes of sound",
                  platform::ResultName(r), unsigned(platform::AudioSystem::kMaxSoundFileSize >> 20),
                  unsigned(platform::AudioSystem::kMaxClipSeconds / 60));
    return text;
}

}  // namespace

void LogLoadFailure(const char* path, platform::Result result) {
    LogError("Cannot load %s to play. (%s)", path, LoadFailureText(result).c_str());
}

bool SoundInstance::Init(platform::AudioSystem* audio, platform::AudioGroup voice_group, bool b3d,
                         CLogOnce* refusals) {
    p_audio = audio;
    group = voice_group;
    b_3d = b3d;
    p_refusals = refusals;
    const platform::Result r = audio->CreateVoice(voice_group, b3d, &u_voice);
    if (platform::Failed(r)) {
        // A refused 3D voice is written as a message, a refused stereo one as an error.
        if (b3d) {
            p_refusals->Msg("Max audio paths already initted, can't create a new one? (%s)", platform::ResultName(r));
        } else {
            p_refusals->Error("Max audio paths already initted, can't create a new one? (%s)", platform::ResultName(r));
        }
        return false;
    }
    return true;
}

void SoundInstance::ReleaseSound() {
    u_play_id = 0;
    // Only a loaded sound is unloaded; the play id is cleared so no ended play is matched to the
    // released sound.
    if (b_loaded && p_audio) p_audio->Unload(u_voice);
    b_loaded = false;
}

bool SoundInstance::Load(const char* path) {
    if (!path) path = "";
    ReleaseSound();
    // The previous sound is already released here, so an .mp3 leaves the instance empty; the flag
    // makes a later Play return false without logging.
    if (HasExtension(path, ".mp3")) {
        b_mp3_refused = true;
        return false;
    }
    b_mp3_refused = false;
    if (!p_audio || !u_voice) {
        LogError("Can't load sound, sound instance not initted.");
        return false;
    }
    uint64_t bytes = 0;
    const platform::Result r = p_audio->Load(u_voice, path, &bytes);
    if (platform::Failed(r)) {
        LogLoadFailure(path, r);
        return false;
    }
    b_loaded = true;
    // Read and decoded for the script that asked, if one did, by the bytes of its file.
    ScriptChargeFileRead(size_t(bytes));
    // The test is on the text as given, with its case: "X.MID" plays as a secondary sound.
    b_primary = std::strstr(path, ".mid") || std::strstr(path, ".rmi") || std::strstr(path, ".sgt") ||
                b_force_primary;
    return true;
}

bool SoundInstance::Play(int count) {
    // Stopping before any check means even a failed or refused play leaves nothing of this
    // instance sounding.
    if (p_audio && u_voice) p_audio->Stop(u_voice);
    u_play_id = 0;
    if (b_mp3_refused) return false;
    if (!b_loaded || !p_audio) {
        LogError("Can't play sound, m_pSegment isn't initted.");
        return false;
    }
    platform::AudioPlayId play = 0;
    const platform::Result r = p_audio->Play(u_voice, count, b_primary, &play);
    if (platform::Failed(r)) {
        if (b_3d) {
            p_refusals->Error("PlaySegmentEx in zfxSound->Play failed to play 3d sound. (%s)", platform::ResultName(r));
        } else {
            p_refusals->Error("PlaySegmentEx in zfxSound->Play failed big time.(%s)", platform::ResultName(r));
        }
        return false;
    }
    u_play_id = play;
    return true;
}

bool SoundInstance::SetPosition(float x, float y, float z) {
    if (!b_3d || !p_audio) return false;
    return p_audio->SetVoicePosition(u_voice, {x, y, z});
}

bool SoundInstance::SetDistance(float min, float max) {
    if (!b_3d || !p_audio) return false;
    // A max of 0 stands for no far bound.
    if (max == 0.0f) max = 1000000000.0f;
    return p_audio->SetVoiceDistances(u_voice, min, max);
}

void SoundInstance::Stop() {
    if (p_audio && u_voice) p_audio->Stop(u_voice);
}

void SoundInstance::SetForcePrimary(bool on) {
    b_force_primary = on;
    // Turning it off leaves b_primary as it is until the next Load sets it from the path.
    if (on) b_primary = true;
}

void SoundInstance::Kill() {
    Stop();
    ReleaseSound();
    // Clearing u_voice makes a second Kill, and Stop, skip the audio system.
    if (p_audio && u_voice) p_audio->DestroyVoice(u_voice);
    u_voice = 0;
}

}  // namespace zfx
