#pragma once
// The device primitives the audio system is built on: decoded clips played on numbered mixer
// channels, and one music stream. Two implementations: SDL_mixer (audio_mixer.h) and a recording
// one for tests (audio_recording.h). Everything above this line (voices, plays, ends, 3D) is
// audio.h's, so both implementations behave the same way.
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace platform {

// A loaded clip or music stream of an output; 0 is none.
using AudioClip = uint32_t;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Opens the sound device; NotAvailable when there is none to play on.
    virtual Result Open() = 0;
    // Readies music playback on the open device.
    virtual Result OpenMusic() = 0;
    // The sound font MIDI music plays with once music is open; empty when none was found.
    virtual std::string SoundFont() const = 0;
    // Halts everything, frees every clip and music stream and closes the device.
    virtual void Close() = 0;

    // Channels 0 .. MaxChannels()-1 can be played on.
    virtual int MaxChannels() const = 0;

    // `path` is already resolved on this file system.
    virtual Result LoadClip(const std::string& path, AudioClip* out) = 0;
    virtual void FreeClip(AudioClip clip) = 0;
    // loops: further plays after the first; -1 for ever.
    virtual Result PlayClip(int channel, AudioClip clip, int loops) = 0;
    virtual void HaltChannel(int channel) = 0;
    virtual bool ChannelPlaying(int channel) = 0;
    // Gains of the left and right side, 0 to 1; kept until changed or the channel's play ends.
    virtual void SetChannelMix(int channel, float left, float right) = 0;

    virtual Result LoadMusic(const std::string& path, AudioClip* out) = 0;
    virtual void FreeMusic(AudioClip music) = 0;
    // plays: the number of times through; -1 for ever.
    virtual Result PlayMusic(AudioClip music, int plays) = 0;
    virtual void HaltMusic() = 0;
    virtual bool MusicPlaying() = 0;
};

}  // namespace platform
