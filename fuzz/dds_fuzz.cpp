// libFuzzer target for the DDS reader and the texture loader's DDS path.
// Built as fuzz_dds by fuzz/CMakeLists.txt (clang, -DPELLOVAR_FUZZ=ON); not part of CI.
#include <cstddef>
#include <cstdint>

#include "platform/dds_reader.h"
#include "platform/pixel_format.h"
#include "platform/recording_device.h"
#include "platform/texture_loader.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    platform::DdsImage image;
    if (platform::ReadDds(data, size, &image)) {
        std::vector<uint32_t> argb;
        for (const platform::DdsLevel& l : image.levels)
            platform::DecodeToArgb(image.format, l.data.data(), l.data.size(), l.width, l.height, l.pitch, &argb);
    }
    if (platform::IsDds(data, size)) {
        platform::RecordingDevice device;
        platform::TextureLoadOptions options;
        platform::TexturePtr texture;
        platform::CreateTextureFromMemory(device, data, size, options, &texture);
    }
    return 0;
}
