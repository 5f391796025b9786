#include "platform/byte_io.h"

#include <sys/stat.h>

#include "platform/file_open.h"

namespace platform {

bool ReadRestOfFile(FILE* file, size_t max_size, std::vector<uint8_t>* out) {
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0) break;
        if (out->size() + n > max_size) {
            ok = false;
            break;
        }
        out->insert(out->end(), chunk, chunk + n);
    }
    if (std::ferror(file)) ok = false;
    return ok;
}

bool ReadWholeFile(std::string_view path, size_t max_size, std::vector<uint8_t>* out) {
    FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    // A file already too large is refused before a byte of it is read.
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || uint64_t(st.st_size) > max_size) {
        std::fclose(f);
        return false;
    }
    std::vector<uint8_t> bytes;
    const bool ok = ReadRestOfFile(f, max_size, &bytes);
    std::fclose(f);
    if (ok) out->swap(bytes);
    return ok;
}

bool WriteWholeFile(std::string_view path, const std::vector<uint8_t>& bytes) {
    FILE* f = OpenFile(path, "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace platform
