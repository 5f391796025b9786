/*
 * ReadTune reads a tune one line at a time into a fresh MidiTune. A '#' comment is cut off first.
 * A line then starts with "tempo", starts with "program", or is a note line of the form channel,
 * start beat, length in beats, note name and optional velocity. Beats become ticks through the
 * tune's ticks_per_quarter. NoteNumber turns note names into MIDI keys. The first bad line stops
 * the read with a message naming it, leaving the notes read before it in the tune.
 */
#include "tune_reader.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace soundgen {

// The key is octave * 12 + 12 + semitone. For example, C4 is 4 * 12 + 12 + 0 = 60, A4 is 69, Cb4
// is 59 (B3), B#4 is 72, C-1 is 0 and G9 is 127. G#9 would be 128, so it gives -1.
int NoteNumber(const std::string& name) {
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) return -1;
    // The letter may be either case, so "c4" is read as C4 and "bb4" as B flat 4 (70).
    const char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int key = kSemitones[letter - 'A'];
    size_t pos = 1;
    if (name[pos] == '#') {
        ++key;
        ++pos;
    } else if (name[pos] == 'b') {
        --key;
        ++pos;
    }
    // An accidental or a '-' must be followed by at least one digit.
    if (pos >= name.size()) return -1;
    int octave = 0;
    bool negative = false;
    if (name[pos] == '-') {
        negative = true;
        ++pos;
    }
    if (pos >= name.size()) return -1;
    for (; pos < name.size(); ++pos) {
        if (!std::isdigit(static_cast<unsigned char>(name[pos]))) return -1;
        octave = octave * 10 + (name[pos] - '0');
        // Stops octaves above 9. A leading zero is allowed, so "09" is read as 9 and "10" is
        // refused.
        if (octave > 9) return -1;
    }
    const int number = (negative ? -octave : octave) * 12 + 12 + key;
    return number >= 0 && number <= 127 ? number : -1;
}

bool ReadTune(const std::string& text, MidiTune* tune, std::string* error) {
    *tune = MidiTune{};
    std::istringstream lines(text);
    std::string line;
    int line_number = 0;
    // A velocity set on a note line stays with its channel for every later note on that channel.
    // Until one is set, it is 100.
    uint8_t velocity[16];
    for (uint8_t& v : velocity) v = 100;
    const auto fail = [&](const char* why) {
        *error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++line_number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            // A '#' after a note letter is a sharp, not a comment.
            if (hash == 0 || std::isspace(static_cast<unsigned char>(line[hash - 1]))) line.erase(hash);
        }
        std::istringstream words(line);
        std::string first;
        // Blank and comment-only lines are skipped, but they still count in line_number, so
        // messages name the right line.
        if (!(words >> first)) continue;
        if (first == "tempo") {
            double bpm = 0;
            // For example, 120 bpm gives 500000 microseconds per quarter and 90 bpm gives 666667.
            if (!(words >> bpm) || bpm < 10 || bpm > 400) return fail("tempo needs 10 to 400 beats a minute");
            tune->micros_per_quarter = uint32_t(std::lround(60000000.0 / bpm));
        } else if (first == "program") {
            int channel = -1, program = -1;
            if (!(words >> channel >> program) || channel < 0 || channel > 15 || program < 0 || program > 127) {
                return fail("program needs a channel 0-15 and a program 0-127");
            }
            // Channels with no program line of their own are filled with program 0. EncodeMidi
            // writes a program change for every channel up to the highest one named.
            if (tune->programs.size() <= size_t(channel)) tune->programs.resize(size_t(channel) + 1, 0);
            tune->programs[size_t(channel)] = uint8_t(program);
        } else {
            int channel = -1;
            double start = -1, length = 0;
            std::string note;
            // The line is read again from its start because the first word of a note line is its
            // channel. An unknown keyword such as "tempi" therefore fails here as a bad note line.
            std::istringstream note_words(line);
            if (!(note_words >> channel >> start >> length >> note) || channel < 0 || channel > 15 ||
                start < 0 || start > 100000 || length <= 0 || length > 1000) {
                return fail("a note needs a channel, a start beat, a length and a note name");
            }
            const int key = NoteNumber(note);
            if (key < 0) return fail("unknown note name");
            int v = 0;
            if (note_words >> v) {
                if (v < 1 || v > 127) return fail("velocity must be 1 to 127");
                velocity[channel] = uint8_t(v);
            }
            MidiNote n;
            n.channel = uint8_t(channel);
            n.key = uint8_t(key);
            n.velocity = velocity[channel];
            // Beats to ticks at 480 per quarter: a start of 1.5 gives 720 and a length of 0.25
            // gives 120. A length under about 0.001 beat rounds to 0 ticks.
            n.start = uint32_t(std::lround(start * tune->ticks_per_quarter));
            n.length = uint32_t(std::lround(length * tune->ticks_per_quarter));
            tune->notes.push_back(n);
        }
    }
    // Reported against the last line counted.
    if (tune->notes.empty()) return fail("no notes");
    return true;
}

}  // namespace soundgen
