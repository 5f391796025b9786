/*
 * Implements the two input sources behind the input object. TestInputSource reads back whatever
 * tests put in its public fields. The SDL source works on SDL state: Open adds an event watch that
 * sums wheel notches. ReadKeyboard converts SDL's key array through the DIK table, and ReadMouse
 * takes the pointer's motion since its last call plus the summed wheel. The system pointer is
 * hidden only while exclusive, focused and acquired are all set. SetMouseExclusive drops the
 * acquisition, so AcquireMouse must come before the next successful mouse read.
 */
#include "platform/input_source.h"

#include <SDL.h>

#include <cstring>

#include "platform/keyboard_map.h"

namespace platform {

// Keys stay as set by Hold or ReleaseAll across reads; a non-Ok keyboard_result fails the read and
// leaves state untouched.
Result TestInputSource::ReadKeyboard(uint8_t state[256]) {
    if (keyboard_result != Result::Ok) return keyboard_result;
    std::memcpy(state, keys, 256);
    return Result::Ok;
}

Result TestInputSource::ReadMouse(MouseState* state) {
    if (mouse_result != Result::Ok) return mouse_result;
    *state = mouse;
    // A read consumes movement and wheel but not buttons: Move(3,4) twice, then a read, gives dx 6
    // and dy 8, and the next read gives 0 and 0.
    mouse.dx = mouse.dy = mouse.wheel = 0;
    return Result::Ok;
}

void TestInputSource::ReleaseAll() { std::memset(keys, 0, sizeof keys); }

namespace {

class SdlInputSource : public InputSource {
public:
    ~SdlInputSource() override { Close(); }

    // Calling Open again adds no second watch.
    Result Open(void*) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return Result::NotAvailable;
        if (!watching_) {
            SDL_AddEventWatch(&SdlInputSource::WatchEvent, this);
            watching_ = true;
        }
        // Whatever moved before the first read is not this step's movement.
        SDL_GetRelativeMouseState(nullptr, nullptr);
        return Result::Ok;
    }

    void Close() override {
        if (watching_) {
            SDL_DelEventWatch(&SdlInputSource::WatchEvent, this);
            watching_ = false;
        }
        if (captured_) {
            SDL_SetCursor(SDL_GetDefaultCursor());
            captured_ = false;
        }
        if (blank_cursor_) {
            SDL_FreeCursor(blank_cursor_);
            blank_cursor_ = nullptr;
        }
    }

    Result ReadKeyboard(uint8_t state[256]) override {
        if (!watching_) return Result::DeviceLost;
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        // Cleared before the null check, so a failed read reports every key up.
        std::memset(state, 0, 256);
        if (!keys) return Result::Fail;
        for (int scancode = 0; scancode < count; ++scancode) {
            if (!keys[scancode]) continue;
            // Scancodes without a PC key map to 0 and are dropped.
            const uint8_t dik = DikFromScancode(scancode);
            if (dik) state[dik] = 0x80;
        }
        return Result::Ok;
    }

    Result AcquireKeyboard() override { return watching_ ? Result::Ok : Result::NotAvailable; }

    Result ReadMouse(MouseState* state) override {
        if (!watching_) return Result::DeviceLost;
        // Stays false after SetMouseExclusive until AcquireMouse, so reads return DeviceLost in
        // between.
        if (!mouse_acquired_) return Result::DeviceLost;
        int dx = 0, dy = 0;
        const Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
        *state = MouseState{};
        state->dx = dx;
        state->dy = dy;
        state->wheel = wheel_;
        wheel_ = 0;
        state->buttons[0] = (buttons & SDL_BUTTON_LMASK) ? 0x80 : 0;
        state->buttons[1] = (buttons & SDL_BUTTON_RMASK) ? 0x80 : 0;
        state->buttons[2] = (buttons & SDL_BUTTON_MMASK) ? 0x80 : 0;
        state->buttons[3] = (buttons & SDL_BUTTON_X1MASK) ? 0x80 : 0;
        return Result::Ok;
    }

    Result AcquireMouse() override {
        if (!watching_) return Result::NotAvailable;
        mouse_acquired_ = true;
        SDL_GetRelativeMouseState(nullptr, nullptr);
        // Notches turned while the mouse was not acquired are discarded.
        wheel_ = 0;
        ApplyCapture();
        return Result::Ok;
    }

    void SetMouseExclusive(bool exclusive) override {
        exclusive_ = exclusive;
        mouse_acquired_ = false;
        ApplyCapture();
    }

    void SetFocus(bool focused) override {
        focused_ = focused;
        ApplyCapture();
    }

private:
    // The mouse is the game's while it is exclusive, focused and acquired: the system pointer is
    // invisible over the window, where the game shows its own. It is not put in relative mode,
    // which reads only devices that report movement: one that reports positions (a tablet,
    // a virtual machine's pointer, a pointer moved by another program) would then move nothing.
    // Every device moves the system pointer, whose movement and place the game reads.
    void ApplyCapture() {
        const bool want = exclusive_ && focused_ && mouse_acquired_;
        if (want == captured_) return;
        if (want && !blank_cursor_) {
            static const Uint8 kNoBits[1] = {0};
            // When creation fails, captured_ stays unchanged and the next ApplyCapture call tries
            // again.
            blank_cursor_ = SDL_CreateCursor(kNoBits, kNoBits, 8, 1, 0, 0);
            if (!blank_cursor_) return;
        }
        SDL_SetCursor(want ? blank_cursor_ : SDL_GetDefaultCursor());
        captured_ = want;
    }

    static int WatchEvent(void* self, SDL_Event* event) {
        if (event->type == SDL_MOUSEWHEEL) {
            auto* source = static_cast<SdlInputSource*>(self);
            int notches = event->wheel.y;
            // A flipped wheel reports reversed values: y 2 flipped gives -2 notches, so wheel_
            // drops by 240.
            if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            source->wheel_ += notches * 120;
        }
        return 0;
    }

    bool watching_ = false;
    bool exclusive_ = false;
    // The window is taken as focused until SetFocus says otherwise.
    bool focused_ = true;
    bool mouse_acquired_ = false;
    bool captured_ = false;
    SDL_Cursor* blank_cursor_ = nullptr;
    int32_t wheel_ = 0;
};

}  // namespace

std::unique_ptr<InputSource> CreateSdlInputSource() { return std::make_unique<SdlInputSource>(); }

}  // namespace platform
