#include "shell/mod_info.h"

#include <string>
#include <vector>

#include "shell/file_helpers.h"

CModInfo::CModInfo() {
    CopyText(st_mod_name, sizeof st_mod_name, "(no mod_name in mod_info.txt?)");
    st_mod_dir[0] = 0;
}

namespace {

// The lines of the loaded text. A mod maker's editor may end them with LF alone: the line
// reader's rule of dropping the character before each line feed would cut the last letter of
// the mod's name, so only a CR is dropped here.
std::vector<std::string> TextLines(const CTextParse& parser) {
    std::vector<std::string> lines;
    const char* text = reinterpret_cast<const char*>(parser.p_data);
    const std::string all = text ? std::string(text, parser.i_len) : std::string();
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool CModInfo::Load(const char* dir) {
    std::string path = std::string(dir ? dir : "") + "\\mod_info.txt";
    if (!parser.Open(path.c_str())) return false;
    for (const std::string& line : TextLines(parser)) {
        std::string key, name;
        GetField(line.c_str(), 1, '|', key);
        if (!StringEqualNoCase(key.c_str(), "mod_name")) continue;
        GetField(line.c_str(), 2, '|', name);
        CopyText(st_mod_name, sizeof st_mod_name, name.c_str());
    }
    return true;
}
