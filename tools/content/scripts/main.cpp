// pellovar_scriptgen: the game's scripts and own text files from their readable UTF-8 sources.
//   pellovar_scriptgen SOURCE.c.txt OUTPUT.c      a script: UTF-16 LE with its mark, CR LF lines
//   pellovar_scriptgen crlf IN OUT                a text file of the system's own: CR LF lines
//   pellovar_scriptgen zip OUT BASE SOURCE...     a zip archive of scripts: each SOURCE.c.txt
//                                                 under BASE stored as a script under its path
//                                                 relative to BASE, without the ".txt"
// The game's line readers drop the character before every line feed, so every line must end
// in CR LF, the last one included.
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadText(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Every line ended by CR LF, whatever the source used.
std::string WithCrLf(const std::string& text) {
    std::string out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line;
        out += "\r\n";
    }
    return out;
}

// UTF-8 to UTF-16 LE with the byte-order mark; false on a malformed sequence.
bool Utf16Script(const std::string& utf8, std::string* out) {
    const std::string text = WithCrLf(utf8);
    out->assign("\xFF\xFE", 2);
    auto put = [&](uint32_t unit) {
        out->push_back(char(unit & 0xFF));
        out->push_back(char(unit >> 8));
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        size_t n = 0;
        if (c < 0x80) cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, n = 4;
        else return false;
        if (i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = cp << 6 | (cc & 0x3F);
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return true;
}

bool Convert(const std::string& kind, const std::string& in, std::string* out) {
    std::string text;
    if (!ReadText(in, &text)) {
        std::fprintf(stderr, "pellovar_scriptgen: cannot read %s\n", in.c_str());
        return false;
    }
    if (kind == "crlf") {
        *out = WithCrLf(text);
        return true;
    }
    if (!Utf16Script(text, out)) {
        std::fprintf(stderr, "pellovar_scriptgen: %s is not UTF-8\n", in.c_str());
        return false;
    }
    return true;
}

bool WriteZip(const std::string& out, const std::string& base, const std::vector<std::string>& sources) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ec);
    zipFile zip = zipOpen(out.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        std::fprintf(stderr, "pellovar_scriptgen: cannot create %s\n", out.c_str());
        return false;
    }
    bool ok = true;
    for (const std::string& source : sources) {
        std::string bytes;
        ok = Convert("script", source, &bytes) && ok;
        std::string name = std::filesystem::relative(source, base).generic_string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) name.resize(name.size() - 4);
        // A fixed date keeps the archive the same from build to build.
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        info.tmz_date.tm_year = 2020;
        info.tmz_date.tm_mday = 1;
        ok = ok &&
             zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    if (!ok) std::fprintf(stderr, "pellovar_scriptgen: cannot write %s\n", out.c_str());
    return ok;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pellovar_scriptgen SOURCE.c.txt OUT.c\n       pellovar_scriptgen crlf IN OUT\n"
                 "       pellovar_scriptgen zip OUT BASE SOURCE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string first = argv[1];
    if (first == "zip") {
        if (argc < 4) return Usage();
        return WriteZip(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc)) ? 0 : 1;
    }
    const bool crlf = first == "crlf";
    if (argc != (crlf ? 4 : 3)) return Usage();
    const char* in = crlf ? argv[2] : argv[1];
    const char* out = crlf ? argv[3] : argv[2];
    std::string bytes;
    if (!Convert(crlf ? "crlf" : "script", in, &bytes)) return 1;
    if (!WriteBytes(out, bytes)) {
        std::fprintf(stderr, "pellovar_scriptgen: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
