#pragma once
// Where the input object reads the keyboard and the mouse, in DirectInput's terms: a 256-byte
// keyboard state by DIK (bit 7 set = held) and a mouse state of relative axes and four button
// bytes (left, right, middle, fourth). SdlInputSource reads SDL; TestInputSource is driven by
// tests, so the input object runs without a window.
#include <cstdint>
#include <memory>

#include "platform/result.h"

namespace platform {

struct MouseState {
    int32_t dx = 0;     // movement summed since the last read
    int32_t dy = 0;
    int32_t wheel = 0;  // 120 per notch, away from the user positive
    uint8_t buttons[4] = {};
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Binds the source to the window (an opaque handle of the window layer).
    virtual Result Open(void* window) = 0;
    virtual void Close() = 0;
    // Result::DeviceLost means "acquire again", any other failure is an error.
    virtual Result ReadKeyboard(uint8_t state[256]) = 0;
    virtual Result AcquireKeyboard() = 0;
    virtual Result ReadMouse(MouseState* state) = 0;
    virtual Result AcquireMouse() = 0;
    // Exclusive: the pointer is the game's (the system pointer is not shown over the window)
    // while the window has the focus. The mouse is released; the next read must acquire it again.
    virtual void SetMouseExclusive(bool exclusive) = 0;
    virtual void SetFocus(bool focused) = 0;
};

// Keyboard from SDL's keyboard state through the DIK table, mouse from SDL's relative state
// (the system pointer's motion summed), the wheel from SDL's wheel events. SDL's events must
// be pumped (the window's message loop does).
std::unique_ptr<InputSource> CreateSdlInputSource();

class TestInputSource : public InputSource {
public:
    Result Open(void*) override { return open_result; }
    void Close() override { ++close_count; }
    Result ReadKeyboard(uint8_t state[256]) override;
    Result AcquireKeyboard() override {
        ++keyboard_acquires;
        return Result::Ok;
    }
    Result ReadMouse(MouseState* state) override;
    Result AcquireMouse() override {
        ++mouse_acquires;
        return mouse_acquire_result;
    }
    void SetMouseExclusive(bool exclusive) override { this->exclusive = exclusive; }
    void SetFocus(bool focused) override { this->focused = focused; }

    void Hold(uint8_t dik, bool held = true) { keys[dik] = held ? 0x80 : 0; }
    void ReleaseAll();
    // Movement added up until the next read takes it.
    void Move(int32_t dx, int32_t dy) {
        mouse.dx += dx;
        mouse.dy += dy;
    }

    uint8_t keys[256] = {};
    MouseState mouse;
    Result open_result = Result::Ok;
    Result keyboard_result = Result::Ok;
    Result mouse_result = Result::Ok;
    Result mouse_acquire_result = Result::Ok;
    int keyboard_acquires = 0;
    int mouse_acquires = 0;
    int close_count = 0;
    bool exclusive = false;
    bool focused = true;
};

}  // namespace platform
