// Turns a readable script (UTF-8 text) into the form the game reads: UTF-16 little-endian with
// its byte-order mark, lines ended by CR LF.
//   pellovar_scriptgen SOURCE.c.txt OUTPUT.c
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The code points of UTF-8 text; false for a malformed sequence.
bool DecodeUtf8(const std::string& in, std::u32string* out) {
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= in.size()) return false;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(in[i + size_t(k)]);
            if ((t >> 6) != 0x2) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        out->push_back(cp);
        i += size_t(extra) + 1;
    }
    return true;
}

void PutUnit(std::string* out, char16_t unit) {
    out->push_back(char(unit & 0xFF));
    out->push_back(char(unit >> 8));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pellovar_scriptgen SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "can't read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u32string points;
    if (!DecodeUtf8(text, &points)) {
        std::fprintf(stderr, "%s is not UTF-8\n", argv[1]);
        return 1;
    }
    std::string bytes;
    PutUnit(&bytes, 0xFEFF);
    for (char32_t cp : points) {
        if (cp == U'\r') continue;  // lines end CR LF whatever the source used
        if (cp == U'\n') PutUnit(&bytes, u'\r');
        if (cp >= 0x10000) {
            cp -= 0x10000;
            PutUnit(&bytes, char16_t(0xD800 + (cp >> 10)));
            PutUnit(&bytes, char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            PutUnit(&bytes, char16_t(cp));
        }
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << bytes;
    return out ? 0 : 1;
}
