#pragma once
// A key binding ties a key (with optional Ctrl, Shift and Alt) to a virtual key of the input
// object or to an alias script whose MAIN function runs when the key goes down.
#include <cstddef>
#include <cstdint>

#include "shell/key_names.h"

class CInput;

// Loads, runs and kills the alias scripts of key bindings.
class CAliasScriptHost {
public:
    virtual ~CAliasScriptHost() = default;
    // The script's index, or -1 when it cannot be loaded.
    virtual int32_t Load(const char* file) = 0;
    virtual void Kill(int32_t index) = 0;
    virtual void RunMain(int32_t index) = 0;
};

// The application's script engine (CAppContext::p_script_engine); without one, nothing loads.
CAliasScriptHost& EngineAliasScripts();

class CKeyBinding {
public:
    CKeyBinding() { Reset(); }
    ~CKeyBinding() { Reset(); }
    CKeyBinding(const CKeyBinding&) = delete;
    CKeyBinding& operator=(const CKeyBinding&) = delete;

    // No key, no virtual key; an alias script is killed.
    void Reset();
    // Tokens separated by ','; a later key replaces an earlier one, modifiers add up. True.
    bool ParseKeys(const char* keys);
    void ParseKey(const char* token);
    void GetKeyString(char* out, size_t out_size = kKeyNameSize) const;
    bool SetAliasScript(const char* file, CAliasScriptHost& host);
    // Once per logic step: drives the virtual key, runs the alias script on a press.
    void Update(CInput& input);

    int32_t i_vk = -1;
    int32_t i_alias_script = -1;
    uint8_t u_dik = 0;
    bool b_shift = false;
    bool b_alt = false;
    bool b_control = false;
    int32_t i_arg = -1;
    // Who made the binding (CInput::SetBindingOwner); 0 the game.
    int32_t i_owner = 0;
    // Its place in the scripts' account, given back when it is reset.
    bool b_accounted = false;
    // The key with its modifiers, as one number.
    uint32_t KeyCode() const {
        return uint32_t(u_dik) | uint32_t(b_shift) << 8 | uint32_t(b_alt) << 9 | uint32_t(b_control) << 10;
    }

private:
    bool ModifiersHeld(const CInput& input) const;
    CAliasScriptHost* p_script_host = nullptr;
};

// The entry function's rebinds over the defaults: FORWARD "up", BACKWARD "down", ACTION2 "v",
// START "s".
void BindEntryKeys(CInput& input);
