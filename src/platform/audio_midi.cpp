#include "platform/audio_midi.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

constexpr uint32_t kDefaultMicrosPerQuarter = 500000;  // 120 beats a minute until a tempo is set

struct TempoChange {
    uint64_t tick;
    uint32_t micros_per_quarter;
};

uint32_t LoadBe(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// Reads the bytes of one track, [pos, end), in order.
class TrackReader {
public:
    TrackReader(const uint8_t* bytes, size_t pos, size_t end) : p_bytes(bytes), u_pos(pos), u_end(end) {}
    bool AtEnd() const { return u_pos >= u_end; }
    bool Byte(uint8_t* out) {
        if (AtEnd()) return false;
        *out = p_bytes[u_pos++];
        return true;
    }
    // A variable-length number: seven bits a byte, at most four bytes.
    bool VarLen(uint32_t* out) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!Byte(&b)) return false;
            value = value << 7 | (b & 0x7f);
            if (!(b & 0x80)) {
                *out = value;
                return true;
            }
        }
        return false;
    }
    // Skips count bytes; false when the track ends first.
    bool Skip(uint64_t count) {
        if (count > u_end - u_pos) return false;
        u_pos += size_t(count);
        return true;
    }
    const uint8_t* Here() const { return p_bytes + u_pos; }
    size_t Left() const { return u_end - u_pos; }

private:
    const uint8_t* p_bytes;
    size_t u_pos;
    size_t u_end;
};

// The tick of the track's last event; its tempo changes are appended.
uint64_t ReadTrack(TrackReader track, std::vector<TempoChange>& tempos) {
    uint64_t tick = 0, last = 0;
    uint8_t running = 0;
    while (!track.AtEnd()) {
        uint32_t delta = 0;
        uint8_t status = 0;
        if (!track.VarLen(&delta) || !track.Byte(&status)) break;
        tick += delta;
        if (status == 0xFF) {
            uint8_t type = 0;
            uint32_t length = 0;
            if (!track.Byte(&type) || !track.VarLen(&length)) break;
            if (type == 0x51 && length == 3 && track.Left() >= 3)
                tempos.push_back({tick, LoadBe(track.Here(), 3)});
            if (!track.Skip(length)) break;
            last = tick;
            if (type == 0x2F) break;  // end of track
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!track.VarLen(&length) || !track.Skip(length)) break;
            last = tick;
            continue;
        }
        int data = 0;
        if (status & 0x80) {
            if (status >= 0xF0) break;  // no other system message belongs in a file
            running = status;
        } else if (running) {
            data = 1;  // the byte read is the first data byte of the running status
        } else {
            break;
        }
        const uint8_t kind = running & 0xF0;
        const int wanted = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (!track.Skip(uint64_t(wanted - data))) break;
        last = tick;
    }
    return last;
}

}  // namespace

bool MidiPlayingSeconds(const uint8_t* bytes, size_t size, double* seconds) {
    *seconds = 0;
    if (!IsMidiFile(bytes, size) || size < 14) return false;
    const uint32_t header_length = LoadBe(bytes + 4, 4);
    if (header_length < 6 || header_length > size - 8) return false;
    const uint32_t division = LoadBe(bytes + 12, 2);
    // Ticks a second for time-code division, else ticks a quarter note.
    double ticks_per_second = 0;
    uint32_t ticks_per_quarter = 0;
    if (division & 0x8000) {
        const int frames = -int(int8_t(uint8_t(division >> 8)));
        ticks_per_second = double(frames) * double(division & 0xFF);
        if (!(ticks_per_second > 0)) return false;
    } else {
        ticks_per_quarter = division;
        if (ticks_per_quarter == 0) return false;
    }

    // Chunks are walked as the file holds them, whatever number of tracks the header claims.
    std::vector<TempoChange> tempos;
    uint64_t end_tick = 0;
    size_t pos = 8 + size_t(header_length);
    while (size - pos >= 8) {
        const size_t body = pos + 8;
        const size_t length = std::min<size_t>(LoadBe(bytes + pos + 4, 4), size - body);
        if (LoadBe(bytes + pos, 4) == LoadBe(reinterpret_cast<const uint8_t*>("MTrk"), 4))
            end_tick = std::max(end_tick, ReadTrack(TrackReader(bytes, body, body + length), tempos));
        pos = body + length;
    }

    if (ticks_per_quarter == 0) {
        *seconds = double(end_tick) / ticks_per_second;
        return true;
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    double micros = 0;
    uint64_t tick = 0;
    uint32_t tempo = kDefaultMicrosPerQuarter;
    for (const TempoChange& change : tempos) {
        if (change.tick >= end_tick) break;
        micros += double(change.tick - tick) * tempo / ticks_per_quarter;
        tick = change.tick;
        tempo = change.micros_per_quarter;
    }
    micros += double(end_tick - tick) * tempo / ticks_per_quarter;
    *seconds = micros / 1e6;
    return true;
}

}  // namespace platform
