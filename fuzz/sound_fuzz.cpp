// libFuzzer target for the sound clips the game decodes whole: WAV files, their chunks cut to
// the file and their length checked before they are converted to the mixer's format, and MIDI
// files (plain or RMI), timed from their events as they are before a synthesiser would play
// them into a buffer. Other formats, and the synthesiser, are SDL_mixer's own and are left out.
// The mixer is opened once on SDL's dummy driver. Seeds: the demo's sounds.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_worst_input.h"
#include "platform/audio_midi.h"
#include "platform/audio_mixer.h"
#include "platform/mixer_library.h"

namespace {

bool OpenMixer() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    const platform::MixerLibrary* mix = platform::Mixer();
    return mix && mix->OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) == 0;
}

bool IsWav(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool mixer_open = OpenMixer();
    const FuzzWorstInput worst_input(data, size);
    if (!mixer_open) return 0;
    // As a clip is loaded from a file.
    std::vector<uint8_t> bytes(data, data + size);
    if (!platform::MakePlayable(bytes)) return 0;
    // A MIDI file is timed; playing it through the synthesiser (as long as the timing lets it
    // be) is SDL_mixer's work, and what an RMI file wraps may be anything.
    double seconds = 0;
    platform::MidiPlayingSeconds(bytes.data(), bytes.size(), &seconds);
    if (!IsWav(bytes)) return 0;
    Mix_Chunk* chunk = nullptr;
    if (platform::Succeeded(platform::LoadFittedChunk(bytes, &chunk))) platform::Mixer()->FreeChunk(chunk);
    return 0;
}
