/*
 * Encodes UTF-8 text as UTF-16 little-endian after a byte-order mark. Each sequence is decoded by
 * its lead byte, and newlines become CR LF.
 */
#include "support/utf16_file.h"

std::string Utf16File(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    auto put = [&](char16_t c) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    };
    // The source text is UTF-8; decode it so tests can hold non-ASCII characters.
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        char32_t cp;
        int n = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else { cp = c & 0x07; n = 4; }
        // Each continuation byte adds its low six bits; the size check stops at a sequence that
        // the end of the text cuts short.
        for (int k = 1; k < n && i + size_t(k) < text.size(); ++k) cp = (cp << 6) | ((unsigned char)text[i + size_t(k)] & 0x3F);
        i += size_t(n);
        if (cp == U'\n') {
            put(u'\r');
            put(u'\n');
        } else if (cp >= 0x10000) {
            // A code point above the BMP becomes a surrogate pair: U+1F600 minus 0x10000 is
            // 0xF600, which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            put(char16_t(0xD800 + (cp >> 10)));
            put(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            put(char16_t(cp));
        }
    }
    return bytes;
}
