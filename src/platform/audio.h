#pragma once
// The audio system the sound manager plays through: voices (one mixer channel each, or the one
// music stream), sounds loaded into them from files (clips cached by path without case), plays
// with repeats, ends found by polling, and positional voices whose 3D settings and the
// listener's are deferred until CommitDeferredSettings.
//
// Voices belong to one of two groups, as sounds belong to a performance: effects and music.
// Starting a primary play stops the other primary play of its group, the way one primary
// segment replaces another.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_output.h"
#include "platform/audio_spatial.h"
#include "platform/math.h"
#include "platform/result.h"

namespace platform {

// A voice of the audio system; 0 is none.
using AudioVoice = uint32_t;
// One play of a voice, told apart from the plays before and after it; 0 is none.
using AudioPlayId = uint32_t;

enum class AudioGroup { Effects, Music };

class AudioSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioOutput> output);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Result Open();
    Result OpenMusic();
    void Close();
    bool IsOpen() const { return b_open; }
    AudioOutput& Output() { return *p_output; }

    // NotAvailable when every channel is taken (or, for music, the stream has its voice).
    Result CreateVoice(AudioGroup group, bool positional, AudioVoice* out);
    void DestroyVoice(AudioVoice voice);

    // Sound files are read whole: larger ones are refused.
    static constexpr uint64_t kMaxSoundFileSize = uint64_t(256) << 20;
    // Effects are decoded whole into the mixer's format, some 10 MB a minute: a longer sound is
    // refused. Music streams as it plays, whatever its length.
    static constexpr uint32_t kMaxClipSeconds = 10 * 60;

    // Loads a sound file into the voice, replacing what it held. NotSupported for DirectMusic
    // segments (".sgt"), which cannot be played here; FileNotFound when no file has the name;
    // FileTooLarge past kMaxSoundFileSize, or for an effect past kMaxClipSeconds. The file's
    // size in bytes goes to file_bytes (when given) once it is loaded.
    Result Load(AudioVoice voice, const char* path, uint64_t* file_bytes = nullptr);
    void Unload(AudioVoice voice);
    // count 1 plays once, 0 (or less) repeats until stopped.
    Result Play(AudioVoice voice, int32_t count, bool primary, AudioPlayId* out);
    // Stops the voice; a stopped play is not reported as ended.
    void Stop(AudioVoice voice);
    void StopGroup(AudioGroup group);
    // The plays of the group that have run to their end since the last call. Polled once per
    // logic step, never from the audio thread.
    std::vector<AudioPlayId> TakeEndedPlays(AudioGroup group);
    // Frees the cached clips no voice holds.
    void ClearCache();

    // Deferred 3D settings of a positional voice; false for another voice.
    bool SetVoicePosition(AudioVoice voice, const Vector3& position);
    bool SetVoiceDistances(AudioVoice voice, float min_distance, float max_distance);
    void SetListenerPosition(const Vector3& position);
    void SetListenerOrientation(const Vector3& front, const Vector3& top);
    // Makes every deferred setting current and applies the new mixes to the playing voices.
    void CommitDeferredSettings();

    // What tests and the statistics look at.
    bool VoiceExists(AudioVoice voice) const { return voices.count(voice) != 0; }
    int VoiceChannel(AudioVoice voice) const;
    bool VoicePlaying(AudioVoice voice);
    AudioMix VoiceMix(AudioVoice voice) const;
    const AudioSource* CommittedSource(AudioVoice voice) const;
    const AudioListener& CommittedListener() const { return listener_committed; }
    int CachedClipCount() const { return int(clip_cache.size()); }

private:
    struct Voice {
        AudioGroup group = AudioGroup::Effects;
        bool b_positional = false;
        int i_channel = -1;               // effects voices
        AudioClip clip = 0;               // the cached clip (effects) or the stream (music)
        std::string st_cache_key;         // of the clip
        AudioPlayId play = 0;             // the play under way, 0 when none
        bool b_primary_play = false;
        AudioSource source_pending;
        AudioSource source_committed;
    };
    struct CachedClip {
        AudioClip clip = 0;
        int i_users = 0;
    };

    Voice* Find(AudioVoice voice);
    const Voice* Find(AudioVoice voice) const;
    bool IsPlaying(const Voice& voice);
    void HaltVoice(Voice& voice);
    void ApplyMix(const Voice& voice);
    AudioMix MixOf(const Voice& voice) const;
    void ReleaseClip(Voice& voice);

    std::unique_ptr<AudioOutput> p_output;
    bool b_open = false;
    bool b_music_open = false;
    std::map<AudioVoice, Voice> voices;
    std::vector<bool> channel_taken;
    std::map<std::string, CachedClip> clip_cache;
    AudioVoice u_last_voice = 0;
    AudioPlayId u_last_play = 0;
    AudioListener listener_pending;
    AudioListener listener_committed;
};

}  // namespace platform
