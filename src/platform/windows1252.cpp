/*
 * Converts between Windows-1252 bytes and Unicode: bytes 0x80 to 0x9F go through a 32-entry table
 * indexed by the byte less 0x80, and every other byte is its own code point. Conversion to UTF-8
 * encodes each byte's character. Conversion back decodes one well-formed sequence at a time and
 * turns anything undecodable or unmapped into '?'.
 */
#include "platform/windows1252.h"

namespace platform {

namespace {

constexpr char16_t kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A char16_t is below 0x10000, so three bytes always suffice; e.g. 0x00E9 takes the middle branch
// and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The code point of the well-formed sequence at text[*i], stepping past it; -1 (and one byte
// stepped) for anything else: a stray continuation, a cut or overlong sequence, a surrogate.
int32_t DecodeUtf8(std::string_view text, size_t* i) {
    const uint8_t lead = uint8_t(text[*i]);
    ++*i;
    if (lead < 0x80) return lead;
    int extra = -1;
    if (lead >= 0xC2 && lead <= 0xDF)
        extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
        extra = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
        extra = 3;
    if (extra < 0) return -1;
    // A sequence cut by the end of the text fails before any continuation byte is read.
    if (*i + size_t(extra) > text.size()) return -1;
    // The lead's payload bits: 0x3F >> extra keeps 5, 4 or 3 bits for 1, 2 or 3 continuation
    // bytes.
    uint32_t code = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const uint8_t next = uint8_t(text[*i + size_t(k)]);
        if ((next & 0xC0) != 0x80) return -1;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values past U+10FFFF and surrogates; on any failure *i stays one
    // past the lead, so the next byte is tried on its own.
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return -1;
    *i += size_t(extra);
    return int32_t(code);
}

}  // namespace

char16_t Windows1252ToUnicode(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighBlock[byte - 0x80];
    return char16_t(byte);
}

int UnicodeToWindows1252(uint32_t code_point) {
    // Bytes below 0x80 and 0xA0 to 0xFF are the same as their code points; the rest are found by
    // searching the table.
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return int(code_point);
    for (int i = 0; i < 32; ++i)
        if (kHighBlock[i] == code_point) return 0x80 + i;
    return -1;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, Windows1252ToUnicode(uint8_t(c)));
    return out;
}

std::string Utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const int32_t code = DecodeUtf8(text, &i);
        // Each failed decode costs one byte and yields one '?'; e.g. a lone 0xC3 at the end
        // becomes '?'.
        const int byte = code < 0 ? -1 : UnicodeToWindows1252(uint32_t(code));
        out += byte < 0 ? '?' : char(byte);
    }
    return out;
}

}  // namespace platform
