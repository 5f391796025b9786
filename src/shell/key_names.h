#pragma once
// Names of keys and the US-layout character of each DirectInput scan code (DIK), as the
// settings file, the key-rebinding script functions and the key-wait dialog write them.
#include <cstddef>
#include <cstdint>

// Room for any key name or key token (tokens are at most 63 characters).
inline constexpr size_t kKeyNameSize = 64;
// The scan code of "nokey": a code no key ever holds.
inline constexpr uint8_t kNoKeyDik = 255;

// The first scan code whose character is c ('+' finds the keypad's 78); 0 when none.
uint8_t DIKFromChar(char c);
// The unshifted character of codes 1 to 84; 0 for others.
char CharFromDIK(uint8_t code);
// The named-key table ("escape", "f5", "numpad3", "up" ...); -1 when the name is not there.
// Compared without case.
int DIKFromKeyName(const char* name);
// The key's name: the named-key table, else its character, else empty; true when not empty.
bool KeyNameFromDIK(char* out, uint8_t code, size_t out_size = kKeyNameSize);
