/*
 * Tests two RIFF helpers on byte strings built in memory. FindRiffMidiData finds the MIDI body
 * inside an RMID form and sorts any input into Found, NotRiff or Broken. FitRiffChunksToFile
 * rewrites, in place, chunk sizes that claim more bytes than the buffer holds. Le32, Chunk and
 * Riff assemble the inputs, so each case spells out its own bytes.
 */
#include "platform/audio_riff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes v as four little-endian bytes, the byte order of every RIFF size field; 3 gives
// "\3\0\0\0".
std::string Le32(uint32_t v) {
    return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
}

// The size field counts the body without the pad byte, so Chunk("LIST", "abc") is 4 + 4 + 3 + 1 =
// 12 bytes with a size of 3.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id + Le32(uint32_t(body.size())) + body;
    if (body.size() & 1) out.push_back('\0');
    return out;
}

// The RIFF size counts the four-byte form type and the chunks, not the eight bytes of "RIFF" and
// the size itself.
std::string Riff(const std::string& form, const std::string& chunks) {
    return "RIFF" + Le32(uint32_t(4 + chunks.size())) + form + chunks;
}

TEST(AudioRiffTest, FindsTheMidiFileInsideAnRmidWrapper) {
    const std::string smf = "MThd\0\0\0\6xyz";  // odd length: the chunk is padded
    struct Case {
        const char* what;
        std::string bytes;
        platform::RiffMidi result;
        // Where the data body starts: 12 bytes of RIFF header and form, then 8 of chunk header,
        // give 20; a LIST of "abc" before it adds 12 (its pad included), giving 32.
        size_t offset;
    } cases[] = {
        {"data first", Riff("RMID", Chunk("data", smf)), platform::RiffMidi::Found, 20},
        {"after an odd chunk", Riff("RMID", Chunk("LIST", "abc") + Chunk("data", smf)),
         platform::RiffMidi::Found, 32},
        {"plain MIDI", smf, platform::RiffMidi::NotRiff, 0},
        {"a wave", Riff("WAVE", Chunk("data", "1234")), platform::RiffMidi::NotRiff, 0},
        {"short", "RIFF", platform::RiffMidi::NotRiff, 0},
        {"no data chunk", Riff("RMID", Chunk("LIST", "abcd")), platform::RiffMidi::Broken, 0},
        {"data larger than the file", "RIFF" + Le32(100) + "RMIDdata" + Le32(1000) + smf,
         platform::RiffMidi::Broken, 0},
        {"chunk size near 4 GiB", "RIFF" + Le32(100) + "RMIDLIST" + Le32(0xfffffff0u) + smf,
         platform::RiffMidi::Broken, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t offset = 0, length = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(platform::FindRiffMidiData(bytes, c.bytes.size(), &offset, &length), c.result);
        // Offset and length are checked only when Found; the substr compare also proves that
        // length excludes any pad byte.
        if (c.result == platform::RiffMidi::Found) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(c.bytes.substr(offset, length), smf);
        }
    }
}

TEST(AudioRiffTest, AChunkClaimingMoreThanTheFileHoldsIsCutToItsEnd) {
    // The fmt chunk is 8 + 16 = 24 bytes, so in "a list before the data" the LIST claiming 1 << 30
    // is cut to the 12 bytes left ("ab" and the 10-byte data chunk), and the RIFF size becomes 4 +
    // 24 + 8 + 12 = 48.
    const std::string fmt = Chunk("fmt ", std::string(16, 'f'));
    struct Case {
        const char* what;
        std::string bytes;
        std::string fitted;
    } cases[] = {
        {"fitting", Riff("WAVE", fmt + Chunk("data", "1234")), Riff("WAVE", fmt + Chunk("data", "1234"))},
        {"data near 4 GiB", "RIFF" + Le32(0xfffffff0u) + "WAVE" + fmt + "data" + Le32(0xfffffff0u) + "123456",
         Riff("WAVE", fmt + Chunk("data", "123456"))},
        // The chunks after a cut one are inside it.
        {"a list before the data", "RIFF" + Le32(60) + "WAVE" + fmt + "LIST" + Le32(1u << 30) + "ab" +
                                       Chunk("data", "12"),
         "RIFF" + Le32(48) + "WAVE" + fmt + "LIST" + Le32(12) + "ab" + Chunk("data", "12")},
        // The last byte claimed beyond the end is cut as well as a gigabyte.
        {"one byte past the end", Riff("WAVE", fmt + "data" + Le32(5) + "1234"),
         Riff("WAVE", fmt + "data" + Le32(4) + "1234")},
        {"a few bytes past the end", Riff("WAVE", fmt + "data" + Le32(7) + "1234"),
         Riff("WAVE", fmt + "data" + Le32(4) + "1234")},
        // A padding byte past the end is not a claim.
        {"odd last chunk", Riff("WAVE", fmt) + "data" + Le32(3) + "123", Riff("WAVE", fmt) + "data" + Le32(3) + "123"},
        {"short", "RIFF" + Le32(8), "RIFF" + Le32(8)},
    };
    // Not const: FitRiffChunksToFile rewrites c.bytes, and the whole buffer is compared
    // afterwards, so a change to any field outside the cut sizes also fails.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FitRiffChunksToFile(reinterpret_cast<uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(c.bytes, c.fitted);
    }
}

}  // namespace
