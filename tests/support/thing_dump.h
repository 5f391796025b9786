#pragma once
// The real game's thing list, as F8 (a debugging key of the game's statistics thing) writes it to
// the debug log of a game started with -DEBUG: what a test pressing keys and clicking through
// XTest can wait for. The game's window must have the keyboard focus.
#include <cstddef>
#include <string>

class GameCopy;
class XTestKeyboard;

class ThingDump {
public:
    ThingDump(const GameCopy& game, XTestKeyboard& keys) : game_(game), keys_(keys) {}

    // Taps F8 and returns the dump the game writes in the step that reads it, after that step's
    // bindings have run; "no dump" when none comes within a minute.
    std::string Take();
    // Takes dumps until one lists a thing of that name (or, for `listed` false, one does not);
    // false when none does so within `seconds`.
    bool WaitForThing(const std::string& name, int seconds, bool listed = true);
    static bool Lists(const std::string& dump, const std::string& name);
    // Waits for the bundled start script's opening dialog ("Intro"), first taking the start
    // menu's first choice, a new game, with Enter when the menu comes (it does where mods are
    // installed); false when the opening does not come within `seconds`.
    bool WaitForOpening(int seconds);

private:
    const GameCopy& game_;
    XTestKeyboard& keys_;
    size_t dumps_ = 0;
    size_t dump_end_ = 0;  // in the log, where the last dump ended
};
