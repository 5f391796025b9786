/*
 * Installs a recording device and an application object into the global context for the fixture's
 * lifetime and writes small DDS texture files into strings. The constructor saves the previous
 * device and application pointers before replacing them, and the destructor puts them back. The
 * DDS writers share one header builder: each file is the 4-byte "DDS " tag, a 124-byte
 * little-endian descriptor, then the raw texel bytes.
 */
#include "scene_fixture.h"

#include <cstring>

// The manager is made only after the device and application are installed, so it starts against
// the recording device.
SceneFixture::SceneFixture(uint32_t width, uint32_t height)
    : device(width, height), previous_device_(g_app.p_device), previous_application_(g_app.p_application) {
    g_app.p_device = &device;
    g_app.p_application = &application;
    SetScreen(width, height);
    manager = std::make_unique<CManager>();
}

SceneFixture::~SceneFixture() {
    // The manager goes first, while the recording device is still installed, and only then are the
    // previous pointers restored.
    manager.reset();
    g_app.p_device = previous_device_;
    g_app.p_application = previous_application_;
    g_app.b_engine_running = false;
}

void SceneFixture::SetScreen(uint32_t width, uint32_t height) {
    application.back_buffer_desc.width = width;
    application.back_buffer_desc.height = height;
}

namespace {

void Put32(std::string& out, uint32_t v) {
    // Writes v least significant byte first, so 124 becomes 7C 00 00 00.
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}

std::string Header(uint32_t width, uint32_t height, uint32_t pf_flags, uint32_t fourcc, uint32_t bits,
                   uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t pitch_or_size) {
    std::string out = "DDS ";
    Put32(out, 124);
    // Caps, height, width and pixel format are always flagged; a fourcc header adds the
    // linear-size flag, any other the pitch flag.
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (fourcc ? 0x80000 : 0x8));
    Put32(out, height);
    Put32(out, width);
    Put32(out, pitch_or_size);
    Put32(out, 0);  // depth
    Put32(out, 1);  // mip levels
    // The eleven reserved words bring the descriptor to 124 bytes after the 4-byte tag, the size
    // written just above.
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, 32);  // pixel format size
    Put32(out, pf_flags);
    Put32(out, fourcc);
    Put32(out, bits);
    Put32(out, r);
    Put32(out, g);
    Put32(out, b);
    Put32(out, a);
    Put32(out, 0x1000);  // caps: texture
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    return out;
}

}  // namespace

// Any format other than the four uncompressed ones gives an empty string. The pixel count is not
// checked against width and height.
std::string MakeDds(uint32_t width, uint32_t height, platform::Format format, const std::vector<uint8_t>& pixels) {
    std::string out;
    switch (format) {
        case platform::Format::A8R8G8B8:
            out = Header(width, height, 0x41, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000, width * 4);
            break;
        case platform::Format::X8R8G8B8:
            out = Header(width, height, 0x40, 0, 32, 0xff0000, 0xff00, 0xff, 0, width * 4);
            break;
        case platform::Format::A4R4G4B4:
            out = Header(width, height, 0x41, 0, 16, 0x0f00, 0x00f0, 0x000f, 0xf000, width * 2);
            break;
        case platform::Format::R5G6B5:
            out = Header(width, height, 0x40, 0, 16, 0xf800, 0x07e0, 0x001f, 0, width * 2);
            break;
        default: return {};
    }
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return out;
}

std::string MakeBlockDds(uint32_t width, uint32_t height, platform::Format format) {
    const uint32_t block = format == platform::Format::DXT1 ? 8 : 16;
    // Blocks cover 4x4 texels, rounded up: an 8x8 DXT1 file holds 2 * 2 * 8 = 32 bytes.
    const uint32_t size = ((width + 3) / 4) * ((height + 3) / 4) * block;
    // The format's enum value is written as the header's fourcc.
    std::string out = Header(width, height, 0x4, uint32_t(format), 0, 0, 0, 0, 0, size);
    out.append(size, '\0');
    return out;
}

std::string MakeSolidDds(uint32_t width, uint32_t height, uint32_t argb) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i)
        for (int b = 0; b < 4; ++b) pixels.push_back(uint8_t((argb >> (8 * b)) & 0xff));
    return MakeDds(width, height, platform::Format::A8R8G8B8, pixels);
}
