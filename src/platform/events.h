#pragma once
// Window messages: the SDL events of the game window turned into the messages the application
// shell and the input object handle, with the Win32 message numbers and parameter packing
// (so code written against them reads the same: LOWORD(lparam) is x, and so on).
#include <cstdint>

namespace platform {

// Message numbers.
inline constexpr uint32_t kWmSize = 0x0005;
inline constexpr uint32_t kWmSetFocus = 0x0007;
inline constexpr uint32_t kWmKillFocus = 0x0008;
inline constexpr uint32_t kWmPaint = 0x000F;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr uint32_t kWmActivateApp = 0x001C;  // wparam 1 active, 0 inactive
inline constexpr uint32_t kWmSetCursor = 0x0020;
inline constexpr uint32_t kWmGetMinMaxInfo = 0x0024;
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kWmChar = 0x0102;  // wparam: a Windows-1252 byte
inline constexpr uint32_t kWmSysKeyDown = 0x0104;  // a key pressed while Alt is held
inline constexpr uint32_t kWmSysKeyUp = 0x0105;
inline constexpr uint32_t kWmCommand = 0x0111;  // LOWORD(wparam): the command id
inline constexpr uint32_t kWmSysCommand = 0x0112;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmRButtonDown = 0x0204;
inline constexpr uint32_t kWmRButtonUp = 0x0205;
inline constexpr uint32_t kWmMButtonDown = 0x0207;
inline constexpr uint32_t kWmMButtonUp = 0x0208;
inline constexpr uint32_t kWmMouseWheel = 0x020A;  // HIWORD(wparam): signed wheel delta, 120 a notch
inline constexpr uint32_t kWmEnterMenuLoop = 0x0211;
inline constexpr uint32_t kWmExitMenuLoop = 0x0212;
inline constexpr uint32_t kWmEnterSizeMove = 0x0231;
inline constexpr uint32_t kWmExitSizeMove = 0x0232;
// The shell's own (the application range): a modal loop of the shell, the device dialog, has
// ended. Like kWmExitMenuLoop it tells the input that the keys held now were that loop's.
inline constexpr uint32_t kWmExitModalLoop = 0x8001;
// A modal loop of the shell begins: the keyboard and the pointer are the loop's until it ends.
inline constexpr uint32_t kWmEnterModalLoop = 0x8002;

// WM_SIZE wparam.
inline constexpr uintptr_t kSizeRestored = 0;
inline constexpr uintptr_t kSizeMinimized = 1;
inline constexpr uintptr_t kSizeMaximized = 2;
inline constexpr uintptr_t kSizeMaxHide = 4;

// Mouse-message wparam flags.
inline constexpr uintptr_t kMkLButton = 0x01;
inline constexpr uintptr_t kMkRButton = 0x02;
inline constexpr uintptr_t kMkShift = 0x04;
inline constexpr uintptr_t kMkControl = 0x08;
inline constexpr uintptr_t kMkMButton = 0x10;

// Key-message lparam: bits 0-15 repeat count, 16-23 scan code (PC set 1), 24 extended key,
// 29 Alt held, 30 the key was already down (auto-repeat), 31 released.
inline constexpr intptr_t kKeyAltDown = intptr_t(1) << 29;
inline constexpr intptr_t kKeyWasDown = intptr_t(1) << 30;

// Virtual-key codes (wparam of the key messages). Letters and digits are their upper-case ASCII.
inline constexpr uintptr_t kVkBack = 0x08;
inline constexpr uintptr_t kVkTab = 0x09;
inline constexpr uintptr_t kVkReturn = 0x0D;
inline constexpr uintptr_t kVkShift = 0x10;
inline constexpr uintptr_t kVkControl = 0x11;
inline constexpr uintptr_t kVkMenu = 0x12;  // Alt
inline constexpr uintptr_t kVkPause = 0x13;
inline constexpr uintptr_t kVkCapital = 0x14;
inline constexpr uintptr_t kVkEscape = 0x1B;
inline constexpr uintptr_t kVkSpace = 0x20;
inline constexpr uintptr_t kVkPrior = 0x21;
inline constexpr uintptr_t kVkNext = 0x22;
inline constexpr uintptr_t kVkEnd = 0x23;
inline constexpr uintptr_t kVkHome = 0x24;
inline constexpr uintptr_t kVkLeft = 0x25;
inline constexpr uintptr_t kVkUp = 0x26;
inline constexpr uintptr_t kVkRight = 0x27;
inline constexpr uintptr_t kVkDown = 0x28;
inline constexpr uintptr_t kVkInsert = 0x2D;
inline constexpr uintptr_t kVkDelete = 0x2E;
inline constexpr uintptr_t kVkNumpad0 = 0x60;
inline constexpr uintptr_t kVkMultiply = 0x6A;
inline constexpr uintptr_t kVkAdd = 0x6B;
inline constexpr uintptr_t kVkSubtract = 0x6D;
inline constexpr uintptr_t kVkDecimal = 0x6E;
inline constexpr uintptr_t kVkDivide = 0x6F;
inline constexpr uintptr_t kVkF1 = 0x70;
inline constexpr uintptr_t kVkF2 = 0x71;
inline constexpr uintptr_t kVkF12 = 0x7B;

inline constexpr uint16_t LowWord(uintptr_t v) { return uint16_t(v & 0xFFFF); }
inline constexpr uint16_t HighWord(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
inline constexpr intptr_t MakeLParam(uint32_t low, uint32_t high) {
    return intptr_t((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// The message queue of the game window. SDL events are converted when messages are asked for;
// messages posted by the program come out in the order posted, after those already queued.
class EventPump {
public:
    // The next message without waiting; false when none is waiting.
    static bool Peek(WindowMessage* out);
    // The next message, waiting for one when none is waiting.
    static bool Wait(WindowMessage* out);
    static void Post(const WindowMessage& message);
    static void PostQuit(int exit_code);
    // What TranslateMessage does for a key-down: Backspace, Tab, Enter and Escape also give a
    // WM_CHAR of 8, 9, 13 or 27, queued next (typed text arrives as WM_CHAR from the pump).
    static void Translate(const WindowMessage& message);
    // Empties the queue and forgets a quit request (a new run of the loop).
    static void Clear();
    // A quit request (SIGTERM, SIGINT or SIGHUP, see process_signals.h, SDL's quit event, or the
    // window's close box) stands from the moment anything reads it: a modal loop running then,
    // or opened afterwards, ends at once, however many were queued.
    static void NoteQuitRequest();
    static bool QuitRequested();
    // Drops the key presses and typed characters still queued: a modal loop that starts now
    // takes them, as they were typed over it (a second F2 opens no second dialog).
    static void DropQueuedKeys();
    // Queues one WM_CHAR per character of UTF-8 text typed into the window, as Windows-1252
    // bytes; malformed sequences give '?'.
    static void PostTypedText(const char* utf8);

    // The Windows-1252 byte of a Unicode code point, '?' when it has none.
    static uint8_t ToWindows1252(uint32_t code_point);
};

}  // namespace platform
