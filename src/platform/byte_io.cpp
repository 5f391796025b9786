/*
 * Whole-file byte transfer over stdio: one function appends an open file's remaining bytes in 64
 * KiB chunks, up to a size cap, and the other writes a byte vector to a path opened through
 * OpenFile.
 */
#include "platform/byte_io.h"

#include "platform/file_open.h"

namespace platform {

bool ReadRestOfFile(FILE* file, size_t max_size, std::vector<uint8_t>* out) {
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0) break;
        // Bytes already in out count toward the cap, and the check comes before appending, so out
        // never exceeds max_size.
        if (out->size() + n > max_size) {
            ok = false;
            break;
        }
        out->insert(out->end(), chunk, chunk + n);
    }
    if (std::ferror(file)) ok = false;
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
