#pragma once
// The keyboard and the mouse, read once per logic step: for every key (by DirectInput scan code)
// and mouse button whether it is held and whether it went down in this step, and on top of the
// keys a table of named virtual keys (FORWARD, JUMP, START ...) driven by the key bindings.
// Window messages supply the focus, the pointer position and, outside exclusive mode, the
// mouse buttons; in exclusive mode they still latch the presses of buttons.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/input_source.h"
#include "platform/result.h"
#include "shell/key_binding.h"
#include "shell/key_names.h"

// The base virtual keys, registered in this order; the game uses them by number.
inline constexpr int32_t kVKForward = 0;
inline constexpr int32_t kVKBackward = 1;
inline constexpr int32_t kVKStrafeLeft = 2;
inline constexpr int32_t kVKStrafeRight = 3;
inline constexpr int32_t kVKRight = 4;
inline constexpr int32_t kVKLeft = 5;
inline constexpr int32_t kVKJump = 6;
inline constexpr int32_t kVKAction1 = 7;
inline constexpr int32_t kVKAction2 = 8;
inline constexpr int32_t kVKForward2 = 9;
inline constexpr int32_t kVKBackward2 = 10;
inline constexpr int32_t kVKStart = 11;
inline constexpr int32_t kBaseVKCount = 12;

struct VirtualKey {
    char st_name[32] = {};
    uint8_t b_pressed = 0;  // went down in this step
    uint8_t b_latch = 0;    // was held at the previous SetVKState
    uint8_t b_held = 0;
};

struct KeyEdge {
    uint8_t pressed = 0;  // went down in this step
    uint8_t latch = 0;    // was held in the last step that read the device
};

class CInput {
public:
    // The base virtual keys and the default bindings.
    CInput();
    ~CInput();
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    // Binds the keyboard and the mouse of the window (SDL), or of the given source (tests).
    platform::Result Init(void* window);
    platform::Result Init(void* window, std::unique_ptr<platform::InputSource> source);
    // Clears the bindings and lets the devices go.
    void Release();
    void SetMouseExclusive(bool exclusive);
    // Once per logic step, before the things think.
    void Poll();
    // 1 for the mouse-button messages, else 0. Key-down and button-down messages are kept for
    // the next reading of the keyboard and the mouse.
    int HandleWindowMessage(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
    void SetFocus(bool focus);
    // A modal loop of the shell (the device dialog, the File menu) has ended: the keys held now
    // were pressed for it, and read as up until they are let go; the pointer's movement over
    // it is dropped.
    void TakeHeldKeys();

    bool KeyHeld(uint8_t code) const { return (key_state[code] & 0x80) != 0; }
    bool KeyPressed(uint8_t code) const { return key_edge[code].pressed != 0; }
    // A virtual key by index; false for an index outside the table.
    bool VKHeld(int32_t index) const;
    bool VKPressed(int32_t index) const;

    int32_t AddVK(const char* name);
    // Index of the first virtual key of that name (without case); -1 with a log line when none.
    int32_t FindVK(const char* name);
    void InitBaseVKs();
    void SetVKState(int32_t index, bool held);
    // The name of a held key (not Escape, Ctrl, Shift, Alt, F1, F2) for the key-wait dialog.
    bool AnyKeyName(char* out, size_t out_size = kKeyNameSize);

    // Key bindings.
    int32_t BindKeyToVK(const char* keys, int32_t vk);
    int32_t SetVKBinding(const char* vk_name, const char* keys);
    // The binding's index, or -1 when the account refuses it: a key holds a bounded number of
    // bindings to scripts, and so do all keys together (see CScriptAccount).
    int32_t BindKeyToScript(const char* keys, const char* file, int32_t arg);
    // Who the alias bindings made from now on belong to (0: the game). A mod's bindings are its
    // own: they end with it, so a key it binds runs once a press each time it runs again, and
    // never for the start menu or another mod.
    void SetBindingOwner(int32_t owner) { i_binding_owner = owner; }
    int32_t BindingOwner() const { return i_binding_owner; }
    // Ends the alias bindings of that owner (their scripts are killed); the number ended.
    size_t RemoveBindingsOf(int32_t owner);
    void GetVKKeyString(char* out, const char* vk_name, size_t out_size = kKeyNameSize);
    void ClearBindings();
    void UpdateBindings();
    void SetDefaultBindings();
    // The key-binding block of "defaults.dat".
    bool WriteBindings(FILE* file);
    // Reads the whole block before applying any of it: a refused block changes no binding.
    bool ReadBindings(FILE* file);

    // Where alias bindings load and run their scripts (the application's script engine unless
    // a test gives another).
    void SetAliasScriptHost(CAliasScriptHost* host) { p_alias_scripts = host; }

    bool HasKeyboard() const { return b_have_keyboard; }
    bool HasMouse() const { return b_have_mouse; }

    uint8_t key_state[256] = {};
    KeyEdge key_edge[256] = {};
    // Keys that went down (a key-down message) since the keyboard was last read: a key tapped
    // between two readings reads as held in the next one.
    uint8_t key_went_down[256] = {};
    // Keys held when a modal loop of the shell ended (see TakeHeldKeys).
    uint8_t key_taken[256] = {};
    bool b_mouse_exclusive = false;
    int32_t i_mouse_x = 0, i_mouse_y = 0;
    // A window message reported the system pointer, which every pointing device moves, at
    // i_mouse_x, i_mouse_y since the step before: the cursor goes there in this step.
    bool b_mouse_placed = false;
    int32_t i_mouse_dx = 0, i_mouse_dy = 0;
    int32_t i_mouse_wheel = 0;  // wheel movement in this step, 120 a notch
    uint8_t mouse_held[3] = {};
    KeyEdge mouse_edge[3] = {};
    // Buttons that went down (a button-down message) since the last step, by the index of
    // mouse_held: a click between two readings is a press in the next.
    uint8_t mouse_went_down[3] = {};
    void* h_wnd = nullptr;
    bool b_skip_mouse_delta = true;
    bool b_focus = true;
    std::vector<std::unique_ptr<CKeyBinding>> bindings;
    std::vector<VirtualKey> vkeys;

private:
    void PollKeyboard();
    void PollMouse();
    void ClearMouseButtons();
    // Takes a binding to a script of this key from the account.
    bool TakeScriptBinding(const CKeyBinding& binding);
    // The keys whose bound has been said (see CScriptAccount::TakeEach), until the bindings go.
    std::vector<uint32_t> v_keys_full_said;
    // The index of mouse_held a button message stands for: the message order outside exclusive
    // mode, the device's (left, right, middle) in it, where the device's reading holds them.
    int ButtonIndex(uint32_t message) const;

    bool b_mouse_place_pending = false;

    std::unique_ptr<platform::InputSource> p_source;
    bool b_have_keyboard = false;
    bool b_have_mouse = false;
    CAliasScriptHost* p_alias_scripts = nullptr;
    int32_t i_binding_owner = 0;
};

// The input object of the game, defined by the game's source unit; CAppContext::p_input
// points at it.
extern CInput g_input;
