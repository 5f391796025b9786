#pragma once
// How long a Standard MIDI File plays, read from its events without playing it: a synthesiser
// decoding a file of a few bytes into samples takes as long and as much memory as the file says
// it lasts, which may be years.
#include <cstddef>
#include <cstdint>

namespace platform {

inline bool IsMidiFile(const uint8_t* bytes, size_t size) {
    return size >= 4 && bytes[0] == 'M' && bytes[1] == 'T' && bytes[2] == 'h' && bytes[3] == 'd';
}

// The time of the file's last event, through its tempo changes, in seconds. False when the bytes
// are no MIDI file or their header is broken (no time base); a track cut short by the end of the
// file ends where the file does, as a player reads it.
bool MidiPlayingSeconds(const uint8_t* bytes, size_t size, double* seconds);

}  // namespace platform
