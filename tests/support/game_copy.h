#pragma once
// A game directory of a test's own: the built game's executable and data linked into a temporary
// directory, where the test puts scripts of its own beside (or in place of) the game's and where
// the game writes its logs and settings. The game finds everything beside its executable, so the
// copy runs as the game does, without touching the built game's directory.
#include <string>

#include "support/temp_dir.h"

class GameCopy {
public:
    GameCopy();
    // False when the game's files could not be linked or copied (the reason is in Error()).
    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Dir() const { return dir_.path(); }
    std::string Exe() const { return dir_.File("pellovar"); }
    // A script as the game reads it (UTF-16), at a path under the game directory ("script/x.c").
    void WriteScript(const std::string& path, const std::string& text) const;
    // A file the game wrote ("errors.txt"); empty when there is none.
    std::string Read(const std::string& name) const { return dir_.Read(name); }

private:
    TempDir dir_;
    std::string error_;
};
