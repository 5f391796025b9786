#pragma once
// Windows-1252, the ANSI code page of the system's narrow text and of typed characters.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The character of a byte. Bytes 0x80 to 0x9F hold typographic characters; the five that the
// code page leaves undefined map to the C1 control of the same value, so every byte round-trips.
char16_t Windows1252ToUnicode(uint8_t byte);
// The byte of a code point; -1 when the code page has none.
int UnicodeToWindows1252(uint32_t code_point);

// Narrow text as the system's file names spell it (UTF-8), and back. A character the code page
// has no byte for, and a byte that is no part of well-formed UTF-8, become '?'.
std::string Windows1252ToUtf8(std::string_view text);
std::string Utf8ToWindows1252(std::string_view text);

}  // namespace platform
