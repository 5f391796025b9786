/*
 * Reads and writes a whole file through platform::OpenFile. A read gathers 64 KiB chunks into a
 * local buffer and hands it over only when it succeeds.
 */
#include "world/byte_io.h"

#include <cstdio>

#include "platform/paths.h"

namespace world_io {

bool ReadWholeFile(const std::string& path, size_t max_size, std::vector<uint8_t>* out) {
    FILE* f = platform::OpenFile(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n == 0) break;
        // The size is checked before appending, so memory never grows past max_size. For example,
        // with max_size 100000 the second 65536-byte chunk is refused.
        if (bytes.size() + n > max_size) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    if (ok) out->swap(bytes);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = platform::OpenFile(path, "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes buffered data and can fail, so its result counts as well.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace world_io
