// libFuzzer target for the DDS reader and the texture loader's DDS path (not part of CI).
// Build and run from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
//     -Isrc -I/usr/include/stb fuzz/dds_fuzz.cpp src/platform/dds_reader.cpp \
//     src/platform/texture_loader.cpp src/platform/pixel_format.cpp src/platform/device_resources.cpp \
//     src/platform/device_base.cpp src/platform/recording_device.cpp src/platform/stb_image_unit.cpp \
//     src/platform/paths.cpp -o fuzz_dds
//   ./fuzz_dds -max_total_time=600 corpus_dds/
#include <cstddef>
#include <cstdint>

#include "platform/dds_reader.h"
#include "platform/pixel_format.h"
#include "platform/recording_device.h"
#include "platform/texture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
