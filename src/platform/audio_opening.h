#pragma once
// An audio output whose device opens on a thread of its own. Opening a sound device can take
// longer than the whole of a start's first frame (SDL probes each sound server in turn, and a
// machine without one waits for each to refuse), and its mixer, its MIDI synthesiser and its
// sound font come after it; nothing the game shows needs any of them.
//
// So Open returns at once and a thread opens the device and its music there, then decodes every
// sound loaded meanwhile. Until the hand-over everything asked of the output is held: clips and
// streams are given ids at once, and a play counts as playing until it has reached the device,
// so nothing asked early is lost or taken for ended. Settle, called by the owner at one point
// of its step, hands over once the thread has finished all of it: the thread is joined, the held
// plays start on the device (late, as it came late), and from then on every call goes straight
// to the device on the caller's thread. Only the thread touches the device before the hand-over,
// and only the owner's after it.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_output.h"

namespace platform {

class OpeningAudioOutput : public AudioOutput {
public:
    // A sound held for the device whose decoding failed there.
    struct FailedLoad {
        std::string path;
        Result result = Result::Fail;
    };
    // What Settle found. `settled` is false while the thread is still at work; then the rest
    // says how the device opened, and which sounds loaded meanwhile it could not decode.
    struct Outcome {
        bool settled = false;
        Result open = Result::Ok;
        Result music = Result::Ok;
        std::vector<FailedLoad> failed_loads;
    };

    explicit OpeningAudioOutput(std::unique_ptr<AudioOutput> device);
    ~OpeningAudioOutput() override;
    OpeningAudioOutput(const OpeningAudioOutput&) = delete;
    OpeningAudioOutput& operator=(const OpeningAudioOutput&) = delete;

    // The owner's one point of hand-over; once settled, it stays so.
    Outcome Settle();
    bool Settled() const { return settled_; }

    // Open begins the thread; it and OpenMusic succeed at once (the outcome comes at Settle).
    Result Open() override;
    Result OpenMusic() override;
    // Empty until settled.
    std::string SoundFont() const override;
    // Waits for the thread when it is still at work.
    void Close() override;
    int MaxChannels() const override { return max_channels_; }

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
    bool MusicPlaying() override;

private:
    // A clip or stream as the owner knows it; `device_id` is the device's own once decoded
    // (0 while held, and for a failed decode).
    struct Sound {
        std::string path;
        bool music = false;
        AudioClip device_id = 0;
        bool freed = false;
    };
    // A sound for the thread to decode, and what came of it.
    struct Decode {
        AudioClip id = 0;
        std::string path;
        bool music = false;
        AudioClip device_id = 0;
        Result result = Result::Ok;
    };
    // What a channel (or the music stream) was last asked to do before the hand-over.
    struct HeldPlay {
        bool playing = false;
        AudioClip sound = 0;
        int loops = 0;
        bool mixed = false;
        float left = 1, right = 1;
    };

    // Opens the device, then (on a thread of its own) decodes what is held until told to stop.
    void Work(bool on_thread);
    AudioClip Hold(const std::string& path, bool music);
    // The device's id of a sound given after the hand-over or decoded before it; 0 for none.
    AudioClip DeviceId(AudioClip sound) const;
    void HandOver(Outcome* outcome);

    std::unique_ptr<AudioOutput> device_;
    const int max_channels_;
    bool began_ = false;
    bool settled_ = false;
    bool device_open_ = false;
    AudioClip last_id_ = 0;
    std::map<AudioClip, Sound> sounds_;
    std::vector<HeldPlay> channels_;
    HeldPlay music_;

    // Shared with the thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Decode> to_decode_;
    std::vector<Decode> decoded_;
    bool decoding_ = false;
    bool opened_ = false;  // the thread's attempt to open is over
    bool stop_ = false;
    Result open_result_ = Result::Ok;
    Result music_result_ = Result::Ok;
    std::thread thread_;
};

}  // namespace platform
