/*
 * Checks the table that turns SDL scancodes into one-byte key numbers and back, and the
 * key-message bits built from those numbers. A number of 128 or more keeps its low seven bits as
 * the scan code and carries an extended flag, as 157 for the right Ctrl gives 29, the left Ctrl's
 * number. Zero is the answer for no key.
 */
#include "platform/keyboard_map.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <map>

namespace {

TEST(KeyboardMap, PcKeysHaveTheirScanCodes) {
    // SDL_SCANCODE_NONUSHASH expects 43, the same number as the backslash, so two scancodes may
    // map to one key.
    const struct {
        SDL_Scancode scancode;
        uint8_t dik;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_1, 2},          {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},       {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_W, 17},         {SDL_SCANCODE_RETURN, 28},    {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_GRAVE, 41},     {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_Z, 44},         {SDL_SCANCODE_SLASH, 53},
        {SDL_SCANCODE_RSHIFT, 54},    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_SPACE, 57},     {SDL_SCANCODE_CAPSLOCK, 58},  {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},       {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_KP_7, 71},
        {SDL_SCANCODE_KP_MINUS, 74},  {SDL_SCANCODE_KP_PLUS, 78},   {SDL_SCANCODE_KP_0, 82},
        {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},       {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_PAUSE, 197},    {SDL_SCANCODE_HOME, 199},     {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_PAGEUP, 201},   {SDL_SCANCODE_LEFT, 203},     {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_END, 207},      {SDL_SCANCODE_DOWN, 208},     {SDL_SCANCODE_PAGEDOWN, 209},
        {SDL_SCANCODE_INSERT, 210},   {SDL_SCANCODE_DELETE, 211},   {SDL_SCANCODE_LGUI, 219},
        {SDL_SCANCODE_RGUI, 220},     {SDL_SCANCODE_APPLICATION, 221}, {SDL_SCANCODE_SCROLLLOCK, 70},
        {SDL_SCANCODE_NONUSHASH, 43},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DikFromScancode(c.scancode), c.dik) << int(c.scancode);
    }
    // Zero is the no-key answer both for SDL's unknown scancode and for values outside 0 to
    // SDL_NUM_SCANCODES - 1, so the lookup has to check its range before indexing.
    EXPECT_EQ(platform::DikFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(platform::DikFromScancode(-1), 0);
    EXPECT_EQ(platform::DikFromScancode(SDL_NUM_SCANCODES), 0);
}

TEST(KeyboardMap, EveryLetterDigitAndFunctionKeyIsMapped) {
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_Z; ++s) EXPECT_NE(platform::DikFromScancode(s), 0) << s;
    // SDL numbers the digit row 1 through 9 and then 0, so SDL_SCANCODE_0 closes the range.
    for (int s = SDL_SCANCODE_1; s <= SDL_SCANCODE_0; ++s) EXPECT_NE(platform::DikFromScancode(s), 0) << s;
    for (int s = SDL_SCANCODE_F1; s <= SDL_SCANCODE_F12; ++s) EXPECT_NE(platform::DikFromScancode(s), 0) << s;
    // The keypad scancodes from divide to period form one run in SDL's order, covering the
    // operators, enter and the ten digits.
    for (int s = SDL_SCANCODE_KP_DIVIDE; s <= SDL_SCANCODE_KP_PERIOD; ++s) {
        EXPECT_NE(platform::DikFromScancode(s), 0) << s;
    }
}

TEST(KeyboardMap, ScanCodesMapBackToOneKey) {
    std::map<uint8_t, int> seen;
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        const uint8_t dik = platform::DikFromScancode(s);
        if (!dik) continue;
        // The scancode given back need not be the one we started from, since aliases share a
        // number, but it must map to the same number.
        const int back = platform::ScancodeFromDik(dik);
        ASSERT_NE(back, 0) << s;
        EXPECT_EQ(platform::DikFromScancode(back), dik) << s;
        ++seen[dik];
    }
    // Only the aliases share a scan code with another key.
    int shared = 0;
    // A number seen n times adds n - 1, so exactly three scancodes are aliases of another key;
    // NONUSHASH beside BACKSLASH is one of them.
    for (const auto& [dik, count] : seen) shared += count - 1;
    EXPECT_EQ(shared, 3);
    EXPECT_EQ(platform::ScancodeFromDik(0), 0);
    EXPECT_EQ(platform::ScancodeFromDik(255), 0);
}

TEST(KeyboardMap, KeyMessageBitsCarryTheExtendedFlag) {
    // The scan code sits in bits 16 to 23: 30 goes in as it is, while 200 loses 128 to give 72 and
    // sets bit 24.
    EXPECT_EQ(platform::KeyMessageScanBits(30), 30u << 16);
    EXPECT_EQ(platform::KeyMessageScanBits(200), (72u << 16) | (1u << 24));
    EXPECT_EQ(platform::KeyMessageScanBits(157), (29u << 16) | (1u << 24));
}

}  // namespace
