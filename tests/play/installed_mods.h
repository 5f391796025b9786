#pragma once
// Mods a test installs into the game's "mod\" for its scope, beside what is there: the folders
// it names are removed as the scope begins (what a run that died left) and as it ends.
#include <string>
#include <vector>

class InstalledMods {
public:
    InstalledMods(const std::string& game_dir, std::vector<std::string> folders);
    ~InstalledMods();
    InstalledMods(const InstalledMods&) = delete;
    InstalledMods& operator=(const InstalledMods&) = delete;

    // Writes a file at its path under "mod\" ("lab/script/init.c"), making its folders.
    void Write(const std::string& path, const std::string& bytes) const;

private:
    void RemoveAll() const;
    std::string mod_dir_;
    std::vector<std::string> folders_;
};
