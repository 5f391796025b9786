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

// A sound file's bytes made what SDL_mixer is given: an RMI file's inner MIDI file, a WAV file
// with every chunk that claims more than the file holds cut to its end (SDL allocates what a
// chunk claims before reading it), anything else as it is. False for a broken RMI file.
bool MakePlayable(std::vector<uint8_t>& bytes);

// A sound file's playable bytes decoded into the open mixer's format with the samples SDL_mixer's own
// load gives, in a buffer of their size, which Mix_FreeChunk frees. InvalidData when SDL_mixer
// refuses the bytes; FileTooLarge for a sound (a WAV or MIDI file) longer than
// AudioSystem::kMaxClipSeconds, found before it is decoded.
Result LoadFittedChunk(const std::vector<uint8_t>& bytes, Mix_Chunk** out);

}  // namespace platform
