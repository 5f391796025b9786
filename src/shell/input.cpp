/*
 * CInput turns a platform input source and window messages into per-step key, mouse-button and
 * virtual-key state. Between steps HandleWindowMessage records new key-downs, button changes and
 * the pointer position; Poll, called once a step, reads the keyboard, folds those records into
 * edge state so a press shows for one step, reads the mouse and then updates the bindings. Focus
 * changes and menu or modal loops clear or withhold state, so input meant for other windows does
 * not reach the game. Init must succeed before anything is read.
 */
#include "shell/input.h"

#include <cstring>

#include "platform/events.h"
#include "platform/keyboard_map.h"
#include "platform/paths.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

namespace {

// The constructor adds these first, in this order, so FORWARD gets index 0 and START index 11.
constexpr const char* kBaseVKNames[kBaseVKCount] = {
    "FORWARD", "BACKWARD", "STRAFE_LEFT", "STRAFE_RIGHT", "RIGHT", "LEFT",
    "JUMP", "ACTION1", "ACTION2", "FORWARD2", "BACKWARD2", "START",
};

// The edge rule of keys and buttons: pressed in the first step held only.
void UpdateEdge(KeyEdge& edge, bool held) {
    // Example: held in steps 1 and 2 and let go in step 3 gives pressed 1, 0, 0; holding it again
    // in step 4 gives 1 once more.
    edge.pressed = 0;
    if (held) {
        if (!edge.latch) {
            edge.latch = 1;
            edge.pressed = 1;
        }
    } else {
        edge.latch = 0;
    }
}

}  // namespace

CInput::CInput() {
    // The base virtual keys go into the empty list before the default bindings are set.
    InitBaseVKs();
    SetDefaultBindings();
}

CInput::~CInput() { Release(); }

platform::Result CInput::Init(void* window) { return Init(window, platform::CreateSdlInputSource()); }

platform::Result CInput::Init(void* window, std::unique_ptr<platform::InputSource> source) {
    h_wnd = window;
    // An open source is closed before it is replaced, and both flags are cleared so a failure
    // below leaves neither keyboard nor mouse marked usable.
    if (p_source) p_source->Close();
    p_source = std::move(source);
    b_have_keyboard = b_have_mouse = false;
    if (!p_source) return platform::Result::InvalidCall;
    platform::Result result = p_source->Open(window);
    if (platform::Failed(result)) return result;
    result = p_source->AcquireKeyboard();
    if (platform::Failed(result)) return result;
    b_have_keyboard = true;
    // The mouse is marked usable without being acquired here; PollMouse acquires it when a reading
    // reports the device lost.
    b_have_mouse = true;
    // Exclusive mode and focus chosen before Init are applied to the new source.
    SetMouseExclusive(b_mouse_exclusive);
    p_source->SetFocus(b_focus);
    return platform::Result::Ok;
}

void CInput::Release() {
    ClearBindings();
    if (p_source) {
        p_source->Close();
        p_source.reset();
    }
    b_have_keyboard = b_have_mouse = false;
}

void CInput::SetMouseExclusive(bool exclusive) {
    b_mouse_exclusive = exclusive;
    // The next reading's movement is dropped so the mode change shows no jump; the choice is
    // stored even without a mouse so Init applies it later.
    b_skip_mouse_delta = true;
    if (b_have_mouse && p_source) p_source->SetMouseExclusive(exclusive);
}

void CInput::ClearMouseButtons() {
    for (int i = 0; i < 3; ++i) {
        mouse_held[i] = 0;
        mouse_went_down[i] = 0;
        mouse_edge[i] = KeyEdge{};
    }
}

void CInput::Poll() {
    b_mouse_placed = false;
    // Without focus every key and button reads as up, nothing counts as pressed, and neither the
    // mouse nor the bindings are read.
    if (!b_focus) {
        std::memset(key_state, 0, sizeof key_state);
        for (KeyEdge& edge : key_edge) edge.pressed = 0;
        ClearMouseButtons();
        for (VirtualKey& vk : vkeys) vk.b_pressed = 0;
        return;
    }
    if (b_have_keyboard && p_source) PollKeyboard();
    // Virtual-key presses last one step; UpdateBindings below sets them again.
    for (VirtualKey& vk : vkeys) vk.b_pressed = 0;
    for (int i = 0; i < 3; ++i) {
        // As with keys: a button that went down anew is a press of its own, held in this step.
        if (mouse_went_down[i]) mouse_edge[i].latch = 0;
        // A button counts as held when it is down now or went down since the last poll, so a click
        // shorter than a step still gives one press.
        UpdateEdge(mouse_edge[i], mouse_held[i] != 0 || mouse_went_down[i] != 0);
        mouse_went_down[i] = 0;
    }
    // b_mouse_placed is true for the one step after a message gave the pointer a position.
    b_mouse_placed = b_mouse_place_pending;
    b_mouse_place_pending = false;
    // Read after the button edges, so in exclusive mode the buttons it reads feed the next step's
    // edges.
    PollMouse();
    UpdateBindings();
}

void CInput::PollKeyboard() {
    std::memset(key_state, 0, sizeof key_state);
    if (platform::Failed(p_source->ReadKeyboard(key_state))) {
        // Every key reads as up in this step, and none went down in it.
        std::memset(key_state, 0, sizeof key_state);
        for (KeyEdge& edge : key_edge) edge.pressed = 0;
        p_source->AcquireKeyboard();
        return;
    }
    for (int code = 0; code < 256; ++code) {
        // A key-down message makes the key read as held in this step even when it was let go
        // before the reading.
        if (key_went_down[code]) {
            key_state[code] = 0x80;
            // A key that went down anew is a press of its own, even when the last reading
            // found it held: it was let go in between (a repeat is no key-down).
            key_edge[code].latch = 0;
            key_taken[code] = 0;
        } else if (key_taken[code]) {
            if (key_state[code] & 0x80)
                key_state[code] = 0;
            else
                key_taken[code] = 0;
        }
        UpdateEdge(key_edge[code], (key_state[code] & 0x80) != 0);
    }
    // Cleared so each key-down message counts in one poll only.
    std::memset(key_went_down, 0, sizeof key_went_down);
}

void CInput::TakeHeldKeys() {
    // Runs as a menu or modal loop ends: every key held then is marked taken, and the mouse
    // movement gathered during the loop is dropped.
    b_skip_mouse_delta = true;
    if (!b_have_keyboard || !p_source) return;
    uint8_t held[256] = {};
    if (platform::Failed(p_source->ReadKeyboard(held))) return;
    for (int code = 0; code < 256; ++code)
        if (held[code] & 0x80) key_taken[code] = 1;
}

void CInput::PollMouse() {
    if (!b_have_mouse || !p_source) return;
    platform::MouseState state;
    const platform::Result result = p_source->ReadMouse(&state);
    if (platform::Failed(result)) {
        // No reading, no movement: the last step's movement is not repeated.
        i_mouse_dx = i_mouse_dy = i_mouse_wheel = 0;
        if (result == platform::Result::DeviceLost) {
            if (platform::Failed(p_source->AcquireMouse())) LogError("Failed to aquire mouse.");
        } else {
            LogError("Mouse error.");
        }
        return;
    }
    if (b_skip_mouse_delta) {
        i_mouse_dx = i_mouse_dy = i_mouse_wheel = 0;
        b_skip_mouse_delta = false;
    } else {
        i_mouse_dx = state.dx;
        i_mouse_dy = state.dy;
        i_mouse_wheel = state.wheel;
        if (b_mouse_exclusive) {
            // In exclusive mode the held buttons come from this reading; otherwise only window
            // messages set them.
            for (int i = 0; i < 3; ++i) mouse_held[i] = (state.buttons[i] & 0x80) ? 1 : 0;
        }
    }
}

int CInput::ButtonIndex(uint32_t message) const {
    // Middle and right swap went-down indices with the mode: not exclusive, middle is 1 and right
    // 2, as in the held index the message handler writes; exclusive, middle is 2 and right 1.
    switch (message) {
        case platform::kWmMButtonDown:
        case platform::kWmMButtonUp:
            return b_mouse_exclusive ? 2 : 1;
        case platform::kWmRButtonDown:
        case platform::kWmRButtonUp:
            return b_mouse_exclusive ? 1 : 2;
        default:
            return 0;
    }
}

int CInput::HandleWindowMessage(void*, uint32_t message, uintptr_t, intptr_t lparam) {
    const auto set_position = [&] {
        // The position arrives packed in lparam: x in the low word, y in the high word.
        i_mouse_x = platform::LowWord(static_cast<uintptr_t>(lparam));
        i_mouse_y = platform::HighWord(static_cast<uintptr_t>(lparam));
        b_mouse_place_pending = true;
    };
    const auto button = [&](int held_index, bool down) {
        mouse_held[held_index] = down;
        if (down) mouse_went_down[ButtonIndex(message)] = 1;
        set_position();
        // Button messages return 1, every other message 0.
        return 1;
    };
    switch (message) {
        case platform::kWmSetFocus:
            LogMsg("Got focus..");
            SetFocus(true);
            return 0;
        case platform::kWmKillFocus:
            LogMsg("Lost focus..");
            SetFocus(false);
            return 0;
        case platform::kWmKeyDown:
        case platform::kWmSysKeyDown:
            // A repeat comes from a key held since before, which every reading sees.
            if (!(lparam & platform::kKeyWasDown)) {
                // A message that maps to no key code, giving 0, is ignored.
                if (const uint8_t dik = platform::DikFromKeyMessage(lparam)) key_went_down[dik] = 1;
            }
            return 0;
        case platform::kWmMouseMove:
            set_position();
            return 0;
        case platform::kWmLButtonDown:
        case platform::kWmLButtonUp:
            return button(0, message == platform::kWmLButtonDown);
        case platform::kWmMButtonDown:
        case platform::kWmMButtonUp:
            return button(1, message == platform::kWmMButtonDown);
        case platform::kWmRButtonDown:
        case platform::kWmRButtonUp:
            return button(2, message == platform::kWmRButtonDown);
        case platform::kWmEnterMenuLoop:
        case platform::kWmEnterModalLoop:
            // The loop waits for clicks outside the game's scene: the system's pointer, shown
            // where the mouse is, serves them, not the game's own arrow, which stands still.
            if (p_source) p_source->SetFocus(false);
            return 0;
        case platform::kWmExitMenuLoop:
        case platform::kWmExitModalLoop:
            // Keys still held as the loop ends are taken, then the source gets the window's own
            // focus back.
            TakeHeldKeys();
            if (p_source) p_source->SetFocus(b_focus);
            return 0;
        default:
            return 0;
    }
}

void CInput::SetFocus(bool focus) {
    b_focus = focus;
    // What went down before the focus changed belongs to no reading of this window.
    std::memset(key_went_down, 0, sizeof key_went_down);
    std::memset(mouse_went_down, 0, sizeof mouse_went_down);
    if (focus) {
        // Gaining focus drops the next mouse movement; losing it lets go of every button.
        b_skip_mouse_delta = true;
    } else {
        ClearMouseButtons();
    }
    if (p_source) p_source->SetFocus(focus);
}

bool CInput::VKHeld(int32_t index) const {
    // Any index out of range, FindVK's -1 included, reads as not held.
    return index >= 0 && static_cast<size_t>(index) < vkeys.size() && vkeys[size_t(index)].b_held;
}

bool CInput::VKPressed(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < vkeys.size() && vkeys[size_t(index)].b_pressed;
}

int32_t CInput::AddVK(const char* name) {
    VirtualKey vk;
    // The name is truncated to st_name; duplicate names are allowed, and FindVK returns the first.
    CopyText(vk.st_name, sizeof vk.st_name, name ? name : "");
    vkeys.push_back(vk);
    return static_cast<int32_t>(vkeys.size() - 1);
}

int32_t CInput::FindVK(const char* name) {
    if (name) {
        for (size_t i = 0; i < vkeys.size(); ++i) {
            // Matching ignores case; a miss is logged and returns -1.
            if (platform::EqualNoCase(vkeys[i].st_name, name)) return static_cast<int32_t>(i);
        }
    }
    LogError("Unable to find virtual key %s.", name ? name : "");
    return -1;
}

void CInput::InitBaseVKs() {
    LogMsg("Initting base VK's");
    for (const char* name : kBaseVKNames) AddVK(name);
}

void CInput::SetVKState(int32_t index, bool held) {
    if (index < 0 || static_cast<size_t>(index) >= vkeys.size()) return;
    VirtualKey& vk = vkeys[static_cast<size_t>(index)];
    vk.b_held = held;
    // The same edge rule as UpdateEdge, except b_pressed is not cleared here; Poll clears it at
    // the start of each step.
    if (held) {
        if (!vk.b_latch) {
            vk.b_latch = 1;
            vk.b_pressed = 1;
        }
    } else {
        vk.b_latch = 0;
    }
}

bool CInput::AnyKeyName(char* out, size_t out_size) {
    char name[kKeyNameSize] = {};
    for (int code = 0; code < 256; ++code) {
        if (!KeyHeld(static_cast<uint8_t>(code))) continue;
        switch (code) {
            // These codes are never reported, even when held.
            case 1: case 29: case 157: case 42: case 54: case 56: case 184: case 59: case 60:
                continue;
            default:
                break;
        }
        LogMsg("Hit key %d.", code);
        // Each held key overwrites name, so the result is the held key with the highest code not
        // skipped; every one found is logged.
        KeyNameFromDIK(name, static_cast<uint8_t>(code), sizeof name);
    }
    // False when no key qualified or there is no output buffer.
    if (!name[0] || !out || out_size == 0) return false;
    CopyText(out, out_size, name);
    return true;
}
