#pragma once
// The audio output over SDL2_mixer: clips on mixer channels, the music stream as Mix_Music,
// MIDI through FluidSynth with a General MIDI sound font.
#include <memory>

#include "platform/audio_output.h"

namespace platform {

// SDL's dummy driver plays into nothing: it counts as no device, so the game runs silent
// rather than pretending to play.
std::unique_ptr<AudioOutput> CreateMixerAudioOutput();

// The General MIDI sound font MIDI music plays with (TimGM6mb from Debian), or empty.
const char* FindSoundFont();

}  // namespace platform
