#pragma once
// An audio output without a device: it keeps every load, play, halt and mix it is given, and
// plays run until a test ends them (EndChannel, EndMusic), so tests see exactly what would
// reach the speakers and when.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/audio_output.h"

namespace platform {

struct AudioEvent {
    enum Kind { LoadClip, FreeClip, PlayClip, HaltChannel, ChannelMix, LoadMusic, FreeMusic,
                PlayMusic, HaltMusic };
    Kind kind = LoadClip;
    int channel = -1;
    std::string path;  // the clip's or stream's file
    int loops = 0;     // PlayClip: further plays (-1 for ever); PlayMusic: plays (-1 for ever)
    float left = 0, right = 0;
};

class RecordingAudioOutput : public AudioOutput {
public:
    struct Channel {
        AudioClip clip = 0;
        bool b_playing = false;
        int loops = 0;
        float left = 1, right = 1;
    };

    // What the device does.
    bool b_fail_open = false;
    bool b_fail_music = false;
    int i_max_channels = 32;
    std::set<std::string> failing_files;  // resolved paths whose load fails
    std::string sound_font = "recorded.sf2";
    // Called as the device opens (on the thread that opens it), before it says how it went: a
    // test that holds it there has a device that opens slowly.
    std::function<void()> on_open;

    Result Open() override;
    Result OpenMusic() override;
    void Close() override;
    std::string SoundFont() const override { return sound_font; }
    int MaxChannels() const override { return i_max_channels; }
    Result LoadClip(const std::string& path, AudioClip* out) override;
    void FreeClip(AudioClip clip) override;
    Result PlayClip(int channel, AudioClip clip, int loops) override;
    void HaltChannel(int channel) override;
    bool ChannelPlaying(int channel) override;
    void SetChannelMix(int channel, float left, float right) override;
    Result LoadMusic(const std::string& path, AudioClip* out) override;
    void FreeMusic(AudioClip music) override;
    Result PlayMusic(AudioClip music, int plays) override;
    void HaltMusic() override;
    bool MusicPlaying() override { return b_music_playing; }

    // The play on the channel (or of the music) runs to its end, as a device would report it.
    void EndChannel(int channel);
    void EndMusic() { b_music_playing = false; }

    const Channel& ChannelState(int channel);
    std::string ClipPath(AudioClip clip) const;
    int Count(AudioEvent::Kind kind, int channel = -1) const;
    // The last event of the kind (on the channel, when given), or null.
    const AudioEvent* Last(AudioEvent::Kind kind, int channel = -1) const;

    bool b_open = false;
    bool b_music_open = false;
    std::vector<AudioEvent> events;
    std::map<AudioClip, std::string> live_clips;
    std::map<AudioClip, std::string> live_music;
    AudioClip music_playing = 0;
    bool b_music_playing = false;

private:
    Channel& At(int channel);
    std::vector<Channel> channels_;
    AudioClip last_clip_ = 0;
};

}  // namespace platform
