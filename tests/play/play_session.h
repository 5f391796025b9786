#pragma once
// What a play of the game inside the test process needs: an X server of its own, the game's
// environment (software GL, no message boxes or browser, sound into a file), the working
// directory kept, and the XTest keyboard the pilot presses. The game runs from this test's own
// directory, beside its data; Play starts it afresh each time, as a new start of the program.
#include <memory>
#include <string>
#include <vector>

#include "lawn_pilot.h"
#include "scene/thing.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/x_keyboard.h"
#include "support/x_server.h"

class PlaySession {
public:
    PlaySession();
    // Why the session cannot play ("" when it can); a missing Xvfb is a skip, not a failure.
    bool HasServer() const { return server_.Started(); }
    std::string Problem() const;

    // The game's directory: its data, and the logs, settings and saves it writes.
    const std::string& GameDir() const { return game_dir_; }
    std::string Read(const std::string& name) const;
    void Remove(const std::string& name) const;

    // One start of the game with a pilot that follows the plan; the game's exit status.
    int Play(const std::vector<std::string>& plan, PlayRecord* record);
    // One start of the game with `watcher`, a thing of the test's, in its list from the start
    // (the list owns it); the game's exit status.
    int Run(CThing* watcher, const char* command_line = "-WINDOWED");

private:
    PrivateXServer server_;
    TempDir scratch_;
    ScopedEnv env_;
    // The game makes its own directory current.
    ScopedWorkingDir keep_working_dir_;
    std::string game_dir_;
    std::unique_ptr<XTestKeyboard> keys_;
};

// The pilot's notes, one a line, for a failure message.
std::string Joined(const std::vector<std::string>& lines);
