#pragma once
// The sound fonts FluidSynth plays MIDI music with: those the user names in SDL_SOUNDFONTS
// (':' or ';' between them), else the system's General MIDI font. SDL_mixer starts FluidSynth
// anew for every piece of music, and FluidSynth opens each font by its name every time: a name
// that leads to a FIFO would hang the load, and a file rewritten meanwhile would be read
// half old, half new. So each font is read once, through the reader, and handed over as a
// sealed file of the game's own that nothing can change (file_reader.h).
// Timidity reads its configuration and its instruments by name, from the system's folders.
#include <memory>
#include <string>
#include <vector>

#include "platform/file_reader.h"

namespace platform {

struct SoundFonts {
    // The files read, ':' between them (for messages); empty when none could be.
    std::string names;
    // What SDL_mixer is given: the sealed files' names, or a name that leads nowhere when there
    // is none, so that SDL_mixer does not look for one by name itself.
    std::string paths;
    std::vector<std::unique_ptr<SealedFile>> files;
};

// A sound font larger than this is not read.
inline constexpr size_t kMaxSoundFontBytes = size_t(512) << 20;

SoundFonts ReadSoundFonts();

// The configuration SDL_mixer's other MIDI player (Timidity) reads by its name: the user's
// TIMIDITY_CFG or the system's, a regular file; else a name that leads nowhere. Left to itself
// it would look for "timidity.cfg" in the working directory, which is the game's folder.
std::string TimidityConfig();

}  // namespace platform
