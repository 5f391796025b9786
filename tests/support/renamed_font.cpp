#include "support/renamed_font.h"

#include <fstream>
#include <iterator>

#include "platform/text_engine.h"

namespace {

// Every occurrence of `from` in the bytes becomes `to` (of the same length).
void ReplaceAll(std::string* bytes, const std::string& from, const std::string& to) {
    for (size_t at = bytes->find(from); at != std::string::npos; at = bytes->find(from, at + to.size()))
        bytes->replace(at, from.size(), to);
}

// The name table spells names in UTF-16 (big-endian) as well as in bytes.
std::string Utf16Be(const std::string& ascii) {
    std::string wide;
    for (char c : ascii) wide += {'\0', c};
    return wide;
}

}  // namespace

std::string FontFileWithFamily(const std::string& family) {
    const std::string original = "DejaVu Sans";
    if (family.size() != original.size()) return {};
    const std::string path = platform::FindFontFile(original, 400, false);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return {};
    ReplaceAll(&bytes, original, family);
    ReplaceAll(&bytes, Utf16Be(original), Utf16Be(family));
    return bytes;
}
