#include "shell/mod_info.h"

#include <string>

#include "shell/file_helpers.h"

CModInfo::CModInfo() {
    CopyText(st_mod_name, sizeof st_mod_name, "(no mod_name in mod_info.txt?)");
    st_mod_dir[0] = 0;
}

bool CModInfo::Load(const char* dir) {
    std::string path = std::string(dir ? dir : "") + "\\mod_info.txt";
    if (!parser.Open(path.c_str())) return false;
    const char* line = nullptr;
    while (parser.GetLine(&line)) {
        if (!line || !*line) continue;
        std::string key = parser.GetField(1);
        if (!StringEqualNoCase(key.c_str(), "mod_name")) continue;
        CopyText(st_mod_name, sizeof st_mod_name, parser.GetField(2));
    }
    return true;
}
