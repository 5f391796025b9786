// The platform's file readers hold heap in proportion to their file, fed the inputs their
// fuzzers found hardest.
#include <gtest/gtest.h>

#include <vector>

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

TEST(ReaderBounds, XMeshImported) {
    ExpectHeapWithinInputBound("xmesh", 64, 256 * 1024, [](const std::vector<uint8_t>& bytes) {
        platform::XMesh mesh;
        platform::ImportXMeshFromMemory(bytes.data(), bytes.size(), &mesh);
    });
}
