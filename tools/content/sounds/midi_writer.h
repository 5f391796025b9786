/*
 * EncodeMidi turns a MidiTune into a format 0 file with one track. Program changes go at tick 0.
 * Each note becomes a note-on at its start and a note-off at start plus length, and all events are
 * sorted by tick. The track starts with a tempo event and ends with an end-of-track event, and
 * each event is written with the gap since the previous one in PutVarLen form. The header and
 * chunk lengths are big-endian, written by PutBe. A note's channel is ORed into the status byte,
 * so it has to be 0-15.
 */
#pragma once
// Standard MIDI files (format 0, one track) from a list of notes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

struct MidiNote {
    uint32_t start = 0;   // ticks
    uint32_t length = 0;  // ticks
    uint8_t key = 60;
    uint8_t velocity = 100;
    uint8_t channel = 0;
};

struct MidiTune {
    uint16_t ticks_per_quarter = 480;
    uint32_t micros_per_quarter = 500000;  // 120 beats a minute
    std::vector<uint8_t> programs;         // General MIDI program of channel 0, 1, ...
    std::vector<MidiNote> notes;
};

// Seven bits per byte, most significant group first, with the top bit set on every byte but the
// last. For example, 480 (0x1E0) splits into 0x03 and 0x60 and is written as 0x83 0x60, while 0
// becomes the single byte 0x00. Five bytes hold any 32-bit value.
inline void PutVarLen(std::string& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = uint8_t(value & 0x7f);
        value >>= 7;
    } while (value && n < 5);
    while (n-- > 0) out.push_back(char(bytes[n] | (n > 0 ? 0x80 : 0)));
}

// Writes the low `bytes` bytes of value, highest first, and drops anything above them. This is how
// the tempo fits its 3 bytes.
inline void PutBe(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xff));
}

inline std::string EncodeMidi(const MidiTune& tune) {
    struct Event {
        uint32_t tick;
        // Programs get order 0, note-offs 1 and note-ons 2. A note that ends where the next one on
        // the same key starts is therefore released before it is struck again, instead of the
        // release cutting off the new note.
        int order;  // note-offs before note-ons at the same tick
        std::string bytes;
    };
    std::vector<Event> events;
    for (size_t c = 0; c < tune.programs.size(); ++c) {
        events.push_back({0, 0, {char(0xC0 | c), char(tune.programs[c])}});
    }
    for (const MidiNote& n : tune.notes) {
        events.push_back({n.start, 2, {char(0x90 | n.channel), char(n.key), char(n.velocity)}});
        events.push_back({n.start + n.length, 1, {char(0x80 | n.channel), char(n.key), char(0)}});
    }
    // stable_sort keeps events with equal tick and order in the order they were added.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    std::string track;
    // Tempo meta event FF 51 03 at delta 0, followed by the microseconds per quarter in 3 bytes.
    PutVarLen(track, 0);
    track += "\xFF\x51\x03";
    PutBe(track, tune.micros_per_quarter, 3);
    uint32_t now = 0;
    for (const Event& e : events) {
        // Sorting keeps ticks rising, so this gap never goes below zero.
        PutVarLen(track, e.tick - now);
        now = e.tick;
        track += e.bytes;
    }
    PutVarLen(track, 0);
    // The explicit length 3 keeps the trailing zero byte, which the plain C-string constructor
    // would stop at.
    track += std::string("\xFF\x2F\x00", 3);

    // Header chunk: length 6, format 0, one track, then ticks per quarter as the time division.
    std::string out = "MThd";
    PutBe(out, 6, 4);
    PutBe(out, 0, 2);  // format 0
    PutBe(out, 1, 2);
    PutBe(out, tune.ticks_per_quarter, 2);
    out += "MTrk";
    PutBe(out, uint32_t(track.size()), 4);
    return out + track;
}

}  // namespace soundgen
