/*
 * Maps scan codes to names and characters through two tables: named keys such as "escape", "f5"
 * and "up", and the unshifted US-layout character of each code from 0 to 111. Name lookups are
 * checked before characters, so code 57 reads as "space" and not as ' '. Callers in the bindings
 * use these to parse and print key tokens.
 */
#include "shell/key_names.h"

#include "platform/paths.h"
#include "shell/file_helpers.h"

namespace {

struct NamedKey {
    const char* name;
    uint8_t code;
};

// Each code appears once here, so the reverse lookup in KeyNameFromDIK finds a single name.
constexpr NamedKey kNamedKeys[] = {
    {"escape", 1},     {"space", 57},     {"f1", 59},        {"f2", 60},        {"f3", 61},
    {"f4", 62},        {"f5", 63},        {"f6", 64},        {"f7", 65},        {"f8", 66},
    {"f9", 67},        {"f10", 68},       {"f11", 87},       {"f12", 88},       {"numpad7", 71},
    {"numpad8", 72},   {"numpad9", 73},   {"numpadsub", 74}, {"numpad4", 75},   {"numpad5", 76},
    {"numpad6", 77},   {"numpad1", 79},   {"numpad2", 80},   {"numpad3", 81},   {"numpad0", 82},
    {"numpaddec", 83}, {"up", 200},       {"left", 203},     {"right", 205},    {"down", 208},
};

// Unshifted characters of the US layout by scan code.
constexpr int kCharTableSize = 112;
// A zero means the code has no character. Characters repeat on the keypad, so the main-row code
// comes first.
constexpr char kCharTable[kCharTableSize] = {
    0,   0,   '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 0,   0,    // 0-15
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 0,   0,   'a', 's',  // 16-31
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,  '\\', 'z', 'x', 'c', 'v', // 32-47
    'b', 'n', 'm', ',', '.', '/', 0,   '*', 0,   ' ', 0,   0,   0,   0,   0,   0,    // 48-63
    0,   0,   0,   0,   0,   0,   0,   '7', '8', '9', '-', '4', '5', '6', '+', '1',  // 64-79
    '2', '3', '0', '.', 0,   0,   '\\', 0,  0,   0,   0,   0,   0,   0,   0,   0,    // 80-95
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 96-111
};

}  // namespace

uint8_t DIKFromChar(char c) {
    // A linear search that returns the first match: '7' gives 8, not the keypad's 71.
    for (int code = 0; code < kCharTableSize; ++code) {
        if (kCharTable[code] == c) return static_cast<uint8_t>(code);
    }
    return 0;
}

char CharFromDIK(uint8_t code) {
    // Codes above 84 give 0, so the '\\' stored at 86 is never returned.
    if (code < 1 || code > 84) return 0;
    return kCharTable[code];
}

int DIKFromKeyName(const char* name) {
    if (!name) return -1;
    for (const NamedKey& key : kNamedKeys) {
        if (platform::EqualNoCase(name, key.name)) return key.code;
    }
    return -1;
}

bool KeyNameFromDIK(char* out, uint8_t code, size_t out_size) {
    if (!out || out_size == 0) return false;
    // The buffer is emptied first, so a code with neither a name nor a character returns false
    // with an empty string. For example, 200 gives "up", 17 gives "w", and 255 gives "".
    out[0] = 0;
    for (const NamedKey& key : kNamedKeys) {
        if (key.code == code) {
            CopyText(out, out_size, key.name);
            return out[0] != 0;
        }
    }
    const char c = CharFromDIK(code);
    // A character needs room for itself and the terminator.
    if (c && out_size >= 2) {
        out[0] = c;
        out[1] = 0;
    }
    return out[0] != 0;
}
