#pragma once
// A script held the way a scripted item holds one: its own slot with `i_my_id` as variable 0,
// "ONCREATE" and "MAIN" on the first step, the wait slot polled on every later step, and
// "ONKILL" before the slot is freed.
#include <cstdint>

class CScriptEngine;

class CScriptOwner {
public:
    CScriptOwner(CScriptEngine* engine, int32_t id) : p_engine(engine), i_id(id) {}
    ~CScriptOwner() { Kill(); }
    CScriptOwner(const CScriptOwner&) = delete;
    CScriptOwner& operator=(const CScriptOwner&) = delete;

    // False (and no script kept) when the file cannot be loaded.
    bool Load(const char* path);
    void Step();
    // Runs "ONKILL" and frees the slot; nothing when no script is held.
    void Kill();
    bool HasScript() const { return i_script != -1; }
    // Waits, or owes work the budget stopped.
    bool IsWaiting() const;

    CScriptEngine* p_engine;
    int32_t i_id;
    int32_t i_script = -1;
    bool b_started = false;
};
