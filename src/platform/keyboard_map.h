#pragma once
// SDL scancodes to DirectInput scan codes (DIK): the PC set-1 numbering, with the extended keys
// (those sent with an E0 prefix) at 0x80 + their code: right Ctrl 157, right Alt 184, keypad
// Enter 156, the arrows 200, 203, 205, 208 and so on.
#include <cstdint>

namespace platform {

// The DIK of an SDL scancode; 0 for a scancode no PC key has (and out of range).
uint8_t DikFromScancode(int sdl_scancode);
// The SDL scancode of a DIK; 0 (SDL_SCANCODE_UNKNOWN) when none.
int ScancodeFromDik(uint8_t dik);

// A window key message's lparam bits 16-24 for a DIK: the set-1 code and the extended flag.
inline uint32_t KeyMessageScanBits(uint8_t dik) {
    return (uint32_t(dik & 0x7F) << 16) | (dik & 0x80 ? (uint32_t(1) << 24) : 0);
}
// The DIK of a window key message, from its lparam bits 16-24.
inline uint8_t DikFromKeyMessage(intptr_t lparam) {
    return uint8_t(((uintptr_t(lparam) >> 16) & 0x7F) | ((uintptr_t(lparam) >> 24) & 1 ? 0x80 : 0));
}

}  // namespace platform
