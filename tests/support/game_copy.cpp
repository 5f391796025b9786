#include "support/game_copy.h"

#include <unistd.h>

#include <filesystem>

#include "support/utf16_file.h"

namespace fs = std::filesystem;

GameCopy::GameCopy() {
    const fs::path exe = PELLOVAR_GAME_EXE;
    const fs::path game = exe.parent_path();
    const fs::path dir = Dir();
    std::error_code ec;
    // A hard link keeps the executable's path (which the game takes its directory from) without
    // copying it; another file system needs the copy.
    if (link(exe.c_str(), Exe().c_str()) != 0 && !fs::copy_file(exe, Exe(), ec)) {
        error_ = "cannot link or copy " + exe.string() + ": " + ec.message();
        return;
    }
    // The data directories, linked; the scripts one by one, so that a test can add its own.
    for (const fs::directory_entry& entry : fs::directory_iterator(game, ec)) {
        if (!entry.is_directory()) continue;
        const fs::path name = entry.path().filename();
        if (name != "script") {
            fs::create_directory_symlink(entry.path(), dir / name, ec);
        } else {
            fs::create_directory(dir / name, ec);
            for (const fs::directory_entry& script : fs::directory_iterator(entry.path(), ec))
                fs::create_symlink(script.path(), dir / name / script.path().filename(), ec);
        }
        if (ec) {
            error_ = "cannot link " + entry.path().string() + ": " + ec.message();
            return;
        }
    }
}

void GameCopy::WriteScript(const std::string& path, const std::string& text) const {
    std::error_code ec;
    fs::remove(Dir() + path, ec);  // a link to the game's own script is replaced, not written through
    dir_.Write(path, Utf16File(text));
}
