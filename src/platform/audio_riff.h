#pragma once
// RIFF files: MIDI files wrapped in RIFF ("RIFF" size "RMID", then chunks, the "data" chunk
// holding a Standard MIDI File), as ".rmi" files are stored, and the chunk sizes of any RIFF file.
#include <cstddef>
#include <cstdint>

namespace platform {

enum class RiffMidi { NotRiff, Found, Broken };

// Finds the MIDI file inside an RMID file. NotRiff leaves the bytes as they are (a plain MIDI
// or another format); Broken is a RIFF MIDI file whose chunks do not fit in it or that has no
// data chunk.
RiffMidi FindRiffMidiData(const uint8_t* bytes, size_t size, size_t* offset, size_t* length);

// Cuts the first chunk of a RIFF file that claims more bytes than the file holds, and the RIFF
// size, to the file's end: what a reader cut short by the end of the file reads, sized by the
// file instead of by the claim.
void FitRiffChunksToFile(uint8_t* bytes, size_t size);

}  // namespace platform
