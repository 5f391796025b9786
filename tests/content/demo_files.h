#pragma once
// Reading the built demo as the content tests do: the game's directory, a file's bytes, and a
// script's UTF-16 text as 8-bit text.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace demo_files {

inline const std::filesystem::path kGame = PELLOVAR_CONTENT_DIR;

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// UTF-16 LE script text (with its mark) to 8-bit text; the demo's scripts are ASCII.
inline std::string Narrow(const std::string& utf16) {
    std::string out;
    for (size_t i = 2; i + 1 < utf16.size(); i += 2) out.push_back(utf16[i]);
    return out;
}

}  // namespace demo_files
