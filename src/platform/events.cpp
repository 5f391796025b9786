/*
 * Turns SDL events into Win32-style window messages held in one process-wide deque, and fills that
 * deque only when messages are asked for. Peek polls SDL only once the queue is empty. Wait blocks
 * on SDL in short slices so that a pending quit signal is still seen. Convert maps each SDL event
 * to zero or more messages through Push, and typed text is decoded from UTF-8 and narrowed to
 * Windows-1252. A quit signal, SDL's quit event and the close box each set g_quit_requested and
 * queue a close message, and Clear resets both.
 */
#include "platform/events.h"

#include <SDL2/SDL.h>

#include <deque>

#include "platform/keyboard_map.h"
#include "platform/process_signals.h"
#include "platform/windows1252.h"

namespace platform {
namespace {

// A function-local static, so the deque is built on first use by any caller.
std::deque<WindowMessage>& Queue() {
    static std::deque<WindowMessage> queue;
    return queue;
}

// Set by NoteQuitRequest and cleared only by Clear, so it stays set after the close message has
// been popped.
bool g_quit_requested = false;

// How long a wait for messages goes before it looks for a quit signal.
constexpr int kQuitSignalLookMs = 100;

// Appends at the back, so the several messages one SDL event gives keep their order.
void Push(uint32_t message, uintptr_t wparam, intptr_t lparam) { Queue().push_back({message, wparam, lparam}); }

// SDL letter keycodes are lower-case ASCII, and this maps them to upper case: SDLK_c gives 'A' +
// 2, which is 'C'. Digit keycodes are already ASCII digits. Returns 0 for keys it does not map,
// and Convert drops those.
uintptr_t VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return uintptr_t('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return uintptr_t(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + uintptr_t(key - SDLK_F1);
    // Keypad 1 to 9 follow kVkNumpad0, so SDLK_KP_3 gives kVkNumpad0 + 3. Keypad 0 is matched in
    // the switch below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVkNumpad0 + 1 + uintptr_t(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE: return kVkBack;
        case SDLK_TAB: return kVkTab;
        case SDLK_RETURN: case SDLK_KP_ENTER: return kVkReturn;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return kVkShift;
        case SDLK_LCTRL: case SDLK_RCTRL: return kVkControl;
        case SDLK_LALT: case SDLK_RALT: return kVkMenu;
        case SDLK_PAUSE: return kVkPause;
        case SDLK_CAPSLOCK: return kVkCapital;
        case SDLK_ESCAPE: return kVkEscape;
        case SDLK_SPACE: return kVkSpace;
        case SDLK_PAGEUP: return kVkPrior;
        case SDLK_PAGEDOWN: return kVkNext;
        case SDLK_END: return kVkEnd;
        case SDLK_HOME: return kVkHome;
        case SDLK_LEFT: return kVkLeft;
        case SDLK_UP: return kVkUp;
        case SDLK_RIGHT: return kVkRight;
        case SDLK_DOWN: return kVkDown;
        case SDLK_INSERT: return kVkInsert;
        case SDLK_DELETE: return kVkDelete;
        case SDLK_KP_0: return kVkNumpad0;
        case SDLK_KP_MULTIPLY: return kVkMultiply;
        case SDLK_KP_PLUS: return kVkAdd;
        case SDLK_KP_MINUS: return kVkSubtract;
        case SDLK_KP_PERIOD: return kVkDecimal;
        case SDLK_KP_DIVIDE: return kVkDivide;
        case SDLK_SEMICOLON: return 0xBA;
        case SDLK_EQUALS: return 0xBB;
        case SDLK_COMMA: return 0xBC;
        case SDLK_MINUS: return 0xBD;
        case SDLK_PERIOD: return 0xBE;
        case SDLK_SLASH: return 0xBF;
        case SDLK_BACKQUOTE: return 0xC0;
        case SDLK_LEFTBRACKET: return 0xDB;
        case SDLK_BACKSLASH: return 0xDC;
        case SDLK_RIGHTBRACKET: return 0xDD;
        case SDLK_QUOTE: return 0xDE;
        default: return 0;
    }
}

// The buttons come from the caller, but the modifiers are SDL's current state as this runs, not as
// recorded in the event.
uintptr_t MouseFlags(uint32_t buttons) {
    uintptr_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= kMkLButton;
    if (buttons & SDL_BUTTON_RMASK) flags |= kMkRButton;
    if (buttons & SDL_BUTTON_MMASK) flags |= kMkMButton;
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) flags |= kMkShift;
    if (mods & KMOD_CTRL) flags |= kMkControl;
    return flags;
}

// Negative coordinates are clamped to 0, and MakeLParam then keeps only the low 16 bits of each.
intptr_t ClientPoint(int x, int y) { return MakeLParam(uint32_t(x < 0 ? 0 : x), uint32_t(y < 0 ? 0 : y)); }

// Without a window the size sent is 0 by 0.
void PushClientSize(SDL_Window* window, uintptr_t kind) {
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    Push(kWmSize, kind, MakeLParam(uint32_t(w), uint32_t(h)));
}

}  // namespace

// The lead byte gives the payload bits and the number of continuation bytes. For "é", C3 A9: C3 &
// 1F is 3 with one extra byte, A9 & 3F is 0x29, and (3 << 6) | 0x29 is 0xE9. A bad lead byte gives
// one '?' and is skipped.
void EventPump::PostTypedText(const char* text) {
    if (!text) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp = 0;
        int extra = 0;
        if (*p < 0x80) { cp = *p; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
        else { Push(kWmChar, '?', 1); ++p; continue; }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            // A missing continuation byte, including the terminating zero, ends the character as
            // '?' without being consumed, so it begins the next character instead.
            if ((*p & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        Push(kWmChar, ok ? EventPump::ToWindows1252(cp) : '?', 1);
    }
}

namespace {

void Convert(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            EventPump::NoteQuitRequest();
            Push(kWmClose, 0, 0);
            break;
        case SDL_WINDOWEVENT: {
            SDL_Window* window = SDL_GetWindowFromID(e.window.windowID);
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    EventPump::NoteQuitRequest();
                    Push(kWmClose, 0, 0);
                    break;
                case SDL_WINDOWEVENT_EXPOSED: Push(kWmPaint, 0, 0); break;
                case SDL_WINDOWEVENT_MINIMIZED: Push(kWmSize, kSizeMinimized, 0); break;
                case SDL_WINDOWEVENT_HIDDEN: Push(kWmSize, kSizeMaxHide, 0); break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED: PushClientSize(window, kSizeRestored); break;
                case SDL_WINDOWEVENT_MAXIMIZED: PushClientSize(window, kSizeMaximized); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // SDL reports the size once it has changed: a whole move-and-size in one.
                    Push(kWmEnterSizeMove, 0, 0);
                    Push(kWmSize, kSizeRestored, MakeLParam(uint32_t(e.window.data1), uint32_t(e.window.data2)));
                    Push(kWmExitSizeMove, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Push(kWmActivateApp, 1, 0);
                    Push(kWmSetFocus, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Push(kWmActivateApp, 0, 0);
                    Push(kWmKillFocus, 0, 0);
                    break;
                default: break;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // The repeat count is 1, with the scan-code bits taken from the key's DIK code.
            intptr_t lparam = 1 | intptr_t(KeyMessageScanBits(DikFromScancode(e.key.keysym.scancode)));
            if (alt) lparam |= kKeyAltDown;
            // Set on every release and on each auto-repeat press.
            if (!down || e.key.repeat) lparam |= kKeyWasDown;
            if (!down) lparam |= intptr_t(1) << 31;
            const uintptr_t vk = VirtualKey(e.key.keysym.sym);
            // Keys with no virtual key give no key message, but any text they type still arrives
            // through SDL_TEXTINPUT.
            if (vk == 0) break;
            // kVkF1 + 9 is F10.
            const bool sys = alt || vk == kVkMenu || vk == kVkF1 + 9;  // F10 is a system key too
            Push(down ? (sys ? kWmSysKeyDown : kWmKeyDown) : (sys ? kWmSysKeyUp : kWmKeyUp), vk, lparam);
            break;
        }
        case SDL_TEXTINPUT: EventPump::PostTypedText(e.text.text); break;
        case SDL_MOUSEMOTION: Push(kWmMouseMove, MouseFlags(e.motion.state), ClientPoint(e.motion.x, e.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            uint32_t message = 0;
            if (e.button.button == SDL_BUTTON_LEFT) message = down ? kWmLButtonDown : kWmLButtonUp;
            else if (e.button.button == SDL_BUTTON_RIGHT) message = down ? kWmRButtonDown : kWmRButtonUp;
            else if (e.button.button == SDL_BUTTON_MIDDLE) message = down ? kWmMButtonDown : kWmMButtonUp;
            // Buttons other than left, right and middle give no message.
            if (message) Push(message, MouseFlags(SDL_GetMouseState(nullptr, nullptr)), ClientPoint(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Each notch is worth 120. Two notches toward the user, y = -2, give -240, which is
            // packed into the high word as the 16-bit value 0xFF10.
            const int delta = e.wheel.y * 120;
            int x = 0, y = 0;
            const uint32_t buttons = SDL_GetMouseState(&x, &y);
            Push(kWmMouseWheel, (uintptr_t(uint16_t(int16_t(delta))) << 16) | MouseFlags(buttons), ClientPoint(x, y));
            break;
        }
        default: break;
    }
}

// Before SDL video is initialised nothing is polled, but a quit signal is still turned into a
// message.
bool VideoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// A quit signal is the quit event SDL's own handler would have queued.
void TakeQuitSignalAsQuitEvent() {
    if (!TakeQuitSignal()) return;
    EventPump::NoteQuitRequest();
    Push(kWmClose, 0, 0);
}

// The signal is taken first, so a quit lands ahead of the SDL events polled in the same pass.
void Drain() {
    TakeQuitSignalAsQuitEvent();
    if (!VideoReady()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Convert(e);
}

bool PopFront(WindowMessage* out) {
    auto& queue = Queue();
    if (queue.empty()) return false;
    *out = queue.front();
    queue.pop_front();
    return true;
}

}  // namespace

bool EventPump::Peek(WindowMessage* out) {
    // SDL is drained only when the queue is empty, so messages already queued or posted come out
    // before newer SDL events.
    if (Queue().empty()) Drain();
    return PopFront(out);
}

// Returns false only when the queue is empty and video is not ready, and then leaves *out
// unchanged.
bool EventPump::Wait(WindowMessage* out) {
    while (Queue().empty()) {
        TakeQuitSignalAsQuitEvent();
        if (!Queue().empty()) break;
        if (!VideoReady()) return false;
        // A signal does not wake SDL's wait: it is looked for every moment.
        SDL_Event e;
        // The timeout bounds how long a pending signal waits to be noticed. After a wake-up, Drain
        // collects whatever else is pending.
        if (SDL_WaitEventTimeout(&e, kQuitSignalLookMs)) Convert(e);
        Drain();
    }
    return PopFront(out);
}

void EventPump::Post(const WindowMessage& message) { Queue().push_back(message); }

void EventPump::PostQuit(int exit_code) { Push(kWmQuit, uintptr_t(exit_code), 0); }

void EventPump::Translate(const WindowMessage& message) {
    if (message.message != kWmKeyDown) return;
    const uintptr_t vk = message.wparam;
    // Pushed to the front, so the WM_CHAR comes right after the key-down being handled, ahead of
    // older queued messages. Masking the lparam keeps only the repeat count.
    if (vk == kVkBack || vk == kVkTab || vk == kVkReturn || vk == kVkEscape)
        Queue().push_front({kWmChar, vk, message.lparam & 0xFFFF});
}

void EventPump::Clear() {
    Queue().clear();
    // Discards a pending signal, which the next Drain would otherwise turn back into a close
    // message.
    TakeQuitSignal();
    g_quit_requested = false;
}

void EventPump::NoteQuitRequest() { g_quit_requested = true; }

bool EventPump::QuitRequested() {
    // Pulls in a pending signal first, so the request counts from this read on.
    TakeQuitSignalAsQuitEvent();
    return g_quit_requested;
}

void EventPump::DropQueuedKeys() {
    auto& queue = Queue();
    // Key-ups, sys-key-ups and all other messages stay in the queue.
    std::erase_if(queue, [](const WindowMessage& m) {
        return m.message == kWmKeyDown || m.message == kWmSysKeyDown || m.message == kWmChar;
    });
}

uint8_t EventPump::ToWindows1252(uint32_t cp) {
    // C1 controls are no typed characters, whatever byte the code page keeps for them.
    if (cp >= 0x80 && cp <= 0x9F) return '?';
    const int byte = UnicodeToWindows1252(cp);
    // A negative result from UnicodeToWindows1252 means the code point has no byte in the code
    // page.
    return byte < 0 ? '?' : uint8_t(byte);
}

}  // namespace platform
