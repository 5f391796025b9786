/*
 * Reads a whole file in 16 KiB chunks into a local vector and swaps it into out only on success,
 * so out is untouched on any failure.
 */
#include "scene/resource_anim_bytes.h"

#include <cstdio>

#include "platform/paths.h"

bool ReadModelFileBytes(const char* path, std::vector<uint8_t>* out, size_t max_size) {
    FILE* f = platform::OpenFile(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n == 0) break;
        // Checked before appending, so a file exactly max_size bytes long still passes.
        if (bytes.size() + n > max_size) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    if (!ok) return false;
    out->swap(bytes);
    return true;
}
