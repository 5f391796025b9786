#include "platform/audio_riff.h"

#include <cstring>

#include "platform/byte_io.h"

namespace platform {

RiffMidi FindRiffMidiData(const uint8_t* bytes, size_t size, size_t* offset, size_t* length) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "RMID", 4) != 0) {
        return RiffMidi::NotRiff;
    }
    // The RIFF size may be wrong in files written by careless tools; the chunks are bounded by
    // the smaller of it and the file.
    size_t end = size;
    const uint64_t riff_end = uint64_t(LoadU32(bytes + 4)) + 8;
    if (riff_end < end) end = size_t(riff_end);
    size_t pos = 12;
    while (pos + 8 <= end) {
        const uint32_t chunk_size = LoadU32(bytes + pos + 4);
        const size_t body = pos + 8;
        if (chunk_size > end - body) return RiffMidi::Broken;
        if (std::memcmp(bytes + pos, "data", 4) == 0) {
            *offset = body;
            *length = chunk_size;
            return RiffMidi::Found;
        }
        // Chunks are padded to an even size.
        pos = body + chunk_size + (chunk_size & 1);
    }
    return RiffMidi::Broken;
}

void FitRiffChunksToFile(uint8_t* bytes, size_t size) {
    if (size < 12) return;
    size_t pos = 12;
    while (size - pos >= 8) {
        const size_t body = pos + 8;
        const uint32_t length = LoadU32(bytes + pos + 4);
        if (length > size - body) {
            StoreU32(bytes + pos + 4, uint32_t(size - body));
            StoreU32(bytes + 4, uint32_t(size - 8));
            return;
        }
        // Chunks are padded to an even size.
        pos = body + length + (length & 1);
        if (pos > size) return;
    }
}

}  // namespace platform
