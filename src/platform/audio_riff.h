#pragma once
// MIDI files wrapped in RIFF ("RIFF" size "RMID", then chunks, the "data" chunk holding a
// Standard MIDI File), as ".rmi" files are stored.
#include <cstddef>
#include <cstdint>

namespace platform {

enum class RiffMidi { NotRiff, Found, Broken };

// Finds the MIDI file inside an RMID file. NotRiff leaves the bytes as they are (a plain MIDI
// or another format); Broken is a RIFF MIDI file whose chunks do not fit in it or that has no
// data chunk.
RiffMidi FindRiffMidiData(const uint8_t* bytes, size_t size, size_t* offset, size_t* length);

}  // namespace platform
