// The playing time of MIDI files, read from their events: tempo changes, time-code division,
// running status, tracks cut short by the end of the file and files claiming years.
#include <gtest/gtest.h>

#include <string>

#include "../../tools/content/sounds/midi_writer.h"
#include "platform/audio_midi.h"

namespace {

using soundgen::PutBe;
using soundgen::PutVarLen;

std::string Header(uint16_t format, uint16_t tracks, uint16_t division) {
    std::string out = "MThd";
    PutBe(out, 6, 4);
    PutBe(out, format, 2);
    PutBe(out, tracks, 2);
    PutBe(out, division, 2);
    return out;
}

std::string Track(const std::string& events, int32_t claimed_length = -1) {
    std::string out = "MTrk";
    PutBe(out, claimed_length < 0 ? uint32_t(events.size()) : uint32_t(claimed_length), 4);
    return out + events;
}

std::string Tempo(uint32_t delta, uint32_t micros_per_quarter) {
    std::string out;
    PutVarLen(out, delta);
    out += "\xFF\x51\x03";
    PutBe(out, micros_per_quarter, 3);
    return out;
}

// A note on, then its note off `length` ticks later in running status.
std::string Note(uint32_t delta, uint32_t length) {
    std::string out;
    PutVarLen(out, delta);
    out += "\x90\x3C\x64";
    PutVarLen(out, length);
    out += std::string("\x3C\x00", 2);
    return out;
}

std::string Cut(const std::string& bytes, size_t count) { return bytes.substr(0, bytes.size() - count); }

const std::string kEnd("\x00\xFF\x2F\x00", 4);

double Seconds(const std::string& file, bool* ok = nullptr) {
    double seconds = -1;
    const bool read = platform::MidiPlayingSeconds(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &seconds);
    if (ok) *ok = read;
    return seconds;
}

}  // namespace

TEST(MidiPlayingSeconds, TheLastEventsTimeThroughTheTempoMap) {
    struct Case {
        const char* what;
        std::string file;
        double seconds;
    };
    soundgen::MidiTune tune;
    tune.notes = {{0, 480, 60, 100, 0}, {960, 960, 64, 100, 0}};  // ends at tick 1920: 2 s at 120 bpm
    const Case cases[] = {
        {"the demo's writer", soundgen::EncodeMidi(tune), 2.0},
        {"no tempo: 120 bpm", Header(0, 1, 100) + Track(Note(0, 300) + kEnd), 1.5},
        // Half a second at 120 bpm, then 100 ticks at a quarter a second.
        {"a tempo change", Header(0, 1, 100) + Track(Note(0, 100) + Tempo(0, 250000) + Note(0, 100) + kEnd), 0.75},
        // The tempo of the conductor track holds for the others; the longest track counts.
        {"format 1", Header(1, 2, 100) + Track(Tempo(0, 1000000) + kEnd) + Track(Note(50, 250) + kEnd), 3.0},
        // The longest track counts wherever it stands: here first, a short one after it.
        {"longest track first", Header(1, 3, 100) + Track(Tempo(0, 1000000) + kEnd) + Track(Note(0, 400) + kEnd) +
                                    Track(Note(50, 50) + kEnd),
         4.0},
        // 25 frames of 40 ticks a second.
        {"time code", Header(0, 1, uint16_t(0xE728)) + Track(Note(0, 2000) + kEnd), 2.0},
        // A track claiming more than the file holds ends where the file does: inside the last
        // note off, whose time is never reached.
        {"cut short", Header(0, 1, 100) + Track(Cut(Note(0, 200) + Note(0, 10000), 2), 1000), 1.0},
        // A header claiming more tracks than the file holds, and chunks of other kinds.
        {"extra chunks", Header(1, 60000, 100) + "XFIH" + std::string("\0\0\0\2ab", 6) + Track(Note(0, 100) + kEnd),
         0.5},
        // A few dozen bytes: the longest deltas at the slowest tempo, nearly three centuries.
        {"years", Header(0, 1, 1) + Track(Tempo(0, 0xFFFFFF) + Note(0x0FFFFFFF, 0x0FFFFFFF) + kEnd),
         2.0 * 0x0FFFFFFF * 0xFFFFFF / 1e6},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_NEAR(Seconds(c.file, &ok), c.seconds, c.seconds * 1e-9) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
}

TEST(MidiPlayingSeconds, FilesWithoutATimeBaseAreRefused) {
    const std::string refused[] = {
        "",
        "MThd",
        "RIFF....WAVE",
        Header(0, 1, 0) + Track(Note(0, 100) + kEnd),             // no ticks a quarter
        Header(0, 1, uint16_t(0xE700)) + Track(kEnd),              // no ticks a frame
        "MThd" + std::string("\xFF\xFF\xFF\xF0", 4) + "\0\0\0\1\0\x60",  // a header longer than the file
    };
    for (const std::string& file : refused) {
        bool ok = true;
        Seconds(file, &ok);
        EXPECT_FALSE(ok) << file.size() << " bytes";
    }
}
