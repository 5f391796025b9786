/*
 * Writes a test's mod files under the game's "mod/" and removes each named folder when the object
 * is built and again when it is destroyed.
 */
#include "installed_mods.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

InstalledMods::InstalledMods(const std::string& game_dir, std::vector<std::string> folders)
    : mod_dir_(game_dir + "mod/"), folders_(std::move(folders)) {
    // Cleared first, so files left by a run that never reached the destructor do not mix in.
    RemoveAll();
}

InstalledMods::~InstalledMods() { RemoveAll(); }

void InstalledMods::Write(const std::string& path, const std::string& bytes) const {
    const fs::path file = mod_dir_ + path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

void InstalledMods::RemoveAll() const {
    std::error_code error;
    // The error_code overload keeps a missing folder or a failed removal from throwing.
    for (const std::string& name : folders_) fs::remove_all(mod_dir_ + name, error);
}
