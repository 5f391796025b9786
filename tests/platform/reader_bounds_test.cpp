// The platform's file readers hold heap in proportion to their file, fed the inputs their
// fuzzers found hardest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_io.h"
#include "platform/dds_reader.h"
#include "platform/pixel_format.h"
#include "platform/xmesh_import.h"
#include "support/worst_input.h"

// Every level read and decoded to ARGB pixels, as a texture load does.
TEST(ReaderBounds, DdsTextureDecoded) {
    ExpectHeapWithinInputBound("dds", 16, 64 * 1024, [](const std::vector<uint8_t>& bytes) {
        platform::DdsImage image;
        if (!platform::ReadDds(bytes.data(), bytes.size(), &image)) return;
        std::vector<uint32_t> argb;
        for (const platform::DdsLevel& l : image.levels)
            platform::DecodeToArgb(image.format, l.data.data(), l.data.size(), l.width, l.height, l.pitch, &argb);
    });
}

namespace {

// A compressed X file ("tzip", "bzip") is read in the plain form its header says it inflates
// to (the reader refuses any other size), so its heap is bounded by that size.
size_t XFileReadSize(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "xof ", 4) != 0) return bytes.size();
    if (std::memcmp(bytes.data() + 8, "tzip", 4) != 0 && std::memcmp(bytes.data() + 8, "bzip", 4) != 0) {
        return bytes.size();
    }
    return std::max(bytes.size(), size_t(platform::LoadU32(bytes.data() + 16)));
}

}  // namespace

TEST(ReaderBounds, XMeshImported) {
    ExpectHeapWithinInputBound(
        "xmesh", 64, 256 * 1024,
        [](const std::vector<uint8_t>& bytes) {
            platform::XMesh mesh;
            platform::ImportXMeshFromMemory(bytes.data(), bytes.size(), &mesh);
        },
        XFileReadSize);
}
