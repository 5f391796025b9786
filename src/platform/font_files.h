#pragma once
// The font files the text engine draws with, and where their bytes come from. fontconfig picks
// the file for a face among the system's faces and the ones the game registered; FreeType then
// reads the face from bytes the game read (file_reader.h) and holds, never from the file: a
// mapped file that a mod rewrites while its face is in use is a bus error, and a name opened
// again later may meanwhile have become a FIFO.
// A registered file is read once, when it is registered, and its faces are matched from then
// on with the system's; a system face is read when a font first needs it, and shared by every
// font of that file for as long as one uses it. Safe from any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using FontBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct FontFile {
    std::string name;  // the system file, or the name given to a registered one
    int index = 0;     // the face in a collection
    FontBytes bytes;
};

// The file fontconfig picks for the face, with its bytes; false, with the reason in *error,
// when none can be had.
bool OpenFontFile(const std::string& face, int32_t weight, bool italic, FontFile* file, std::string* error);

}  // namespace platform
