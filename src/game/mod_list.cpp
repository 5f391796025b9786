/*
 * Lists the mod directories, caches one listing for menus to number by, and reads a mod's name
 * from its mod_info.txt.
 */
#include "game/mod_list.h"

#include "platform/paths.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/mod_info.h"

std::vector<std::string> ListModDirectories() { return platform::ListSubDirectories("mod", "*."); }

const std::vector<std::string>& CModListing::ReadAfresh() {
    v_mods = ListModDirectories();
    b_read = true;
    return v_mods;
}

// The folder is read only on the first call; later calls return that listing until ReadAfresh.
const std::vector<std::string>& CModListing::Current() { return b_read ? v_mods : ReadAfresh(); }

std::string ModNameOf(const std::vector<std::string>& mods, int n) {
    CModInfo info;
    // With n = 1, mods[0] is named; when n is out of range, a fresh CModInfo's name comes back and
    // no error is logged.
    if (n >= 1 && size_t(n) <= mods.size()) {
        const std::string dir = "mod\\" + mods[size_t(n) - 1];
        // Read from the mod's own directory only (the data-file rule would look elsewhere).
        if (!FileExistsOnDisk((dir + "\\mod_info.txt").c_str()) || !info.Load(dir.c_str()))
            LogError("Error loading mod info for dir %s.", mods[size_t(n) - 1].c_str());
    }
    return info.st_mod_name;
}

std::string ModStartScript(const std::string& dir) { return "mod\\" + dir + "\\script\\init.c"; }
