#pragma once
// The audio output over SDL2_mixer: clips on mixer channels, the music stream as Mix_Music,
// MIDI through FluidSynth with a General MIDI sound font.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_output.h"

struct Mix_Chunk;

namespace platform {

// SDL's dummy driver plays into nothing: it counts as no device, so the game runs silent
// rather than pretending to play.
std::unique_ptr<AudioOutput> CreateMixerAudioOutput();

// A sound file's bytes decoded into the open mixer's format with the samples SDL_mixer's own
// load gives, in a buffer of their size; null when SDL_mixer refuses the bytes. Mix_FreeChunk
// frees it.
Mix_Chunk* LoadFittedChunk(const std::vector<uint8_t>& bytes);

// The General MIDI sound font MIDI music plays with (TimGM6mb from Debian), or empty.
const char* FindSoundFont();

}  // namespace platform
