#include "game/mod_list.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/mod_info.h"

namespace {

// A directory that leads out of "mod\" (a link elsewhere) is not one of its mods.
bool StaysInside(const std::filesystem::path& root, const std::filesystem::path& entry) {
    std::error_code ec;
    const std::filesystem::path real_root = std::filesystem::canonical(root, ec);
    if (ec) return false;
    const std::filesystem::path real = std::filesystem::canonical(entry, ec);
    if (ec) return false;
    return real.parent_path() == real_root;
}

}  // namespace

std::vector<std::string> ListModDirectories() {
    std::vector<std::string> mods;
    const std::string root = platform::ResolvePath("mod");
    if (!platform::IsDirectory(root)) return mods;
    for (const std::string& name : platform::ListDirectory(root, "*")) {
        const std::string entry = root + "/" + name;
        if (platform::IsDirectory(entry) && StaysInside(root, entry)) mods.push_back(name);
    }
    return mods;
}

std::string GetModNameOf(int n) {
    CModInfo info;
    const std::vector<std::string> mods = ListModDirectories();
    if (n >= 1 && size_t(n) <= mods.size()) {
        const std::string dir = "mod\\" + mods[size_t(n) - 1];
        // Read from the mod's own directory only (the data-file rule would look elsewhere).
        if (!FileExistsOnDisk((dir + "\\mod_info.txt").c_str()) || !info.Load(dir.c_str()))
            LogError("Error loading mod info for dir %s.", mods[size_t(n) - 1].c_str());
    }
    return info.st_mod_name;
}
