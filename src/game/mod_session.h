#pragma once
// A mod's time with the game, from ModRun until the item of its start script is gone. The key
// bindings made meanwhile are the mod's: they end with it, so a key the mod binds runs once a
// press each time it runs again, and never for the start menu. At its end the start menu comes
// back whatever the mod killed: the game's own things are made again, and one line in
// errors.txt names what the menu needs that the mod removed.
#include <cstdint>

// The owner of a mod's key bindings (CInput::SetBindingOwner); the game's own are 0.
inline constexpr int32_t kModBindingOwner = 1;

class CModSession {
public:
    // The mod whose start script runs in that item has begun (a mod started by a mod takes
    // over the session).
    void Begin(int32_t mod_item);
    // Once a logic step, after the things have thought: ends the session once the item is
    // gone.
    void Step();
    bool Running() const { return i_mod_item != -1; }

private:
    void End();
    int32_t i_mod_item = -1;
    // The engine's things there when the mod began (one bit each).
    uint32_t u_engine_things = 0;
};
