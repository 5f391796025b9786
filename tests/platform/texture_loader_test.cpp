// Texture files: DDS in every format with and without mips, truncated and lying headers, and
// other images through stb_image with power-of-two rounding, box filtering and mip chains.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dds_reader.h"
#include "platform/pixel_format.h"
#include "platform/recording_device.h"
#include "platform/texture_loader.h"
#include "support/heap_meter.h"
#include "support/png_file.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// A DDS image whose every byte is a function of its level and position.
DdsImage MakeDds(Format format, uint32_t w, uint32_t h, uint32_t levels) {
    DdsImage img;
    img.format = format;
    img.width = w;
    img.height = h;
    for (uint32_t i = 0; i < levels; ++i) {
        DdsLevel l;
        l.width = w;
        l.height = h;
        // Pitch and size come from the format helpers, so compressed formats get their block-based
        // sizes.
        l.pitch = RowPitchOf(format, w);
        l.data.resize(LevelSizeOf(format, w, h));
        // The level number enters every byte, so a level read from the wrong place gives different
        // bytes.
        for (size_t b = 0; b < l.data.size(); ++b) l.data[b] = uint8_t(b * 7 + i * 31 + 1);
        img.levels.push_back(l);
        // Each level is half the last, with a floor of 1: 16x8, 8x4, 4x2, 2x1, 1x1 for five
        // levels.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return img;
}

std::vector<uint8_t> Put32At(std::vector<uint8_t> file, size_t offset, uint32_t v) {
    // Writes v little-endian into a copy taken by value, so the caller's original file stays
    // unchanged across cases.
    for (int i = 0; i < 4; ++i) file[offset + i] = uint8_t(v >> (8 * i));
    return file;
}

// An uncompressed true-colour TGA, bottom-up rows as TGA stores them by default.
std::vector<uint8_t> MakeTga(uint32_t w, uint32_t h, bool alpha, uint32_t (*pixel)(uint32_t, uint32_t)) {
    std::vector<uint8_t> f(18, 0);
    // These follow the TGA header layout. Byte 2 is the image type, bytes 12 to 15 are the
    // little-endian width and height, byte 16 is bits per pixel and byte 17 is the alpha bit
    // count.
    f[2] = 2;
    f[12] = uint8_t(w);
    f[13] = uint8_t(w >> 8);
    f[14] = uint8_t(h);
    f[15] = uint8_t(h >> 8);
    f[16] = alpha ? 32 : 24;
    f[17] = alpha ? 8 : 0;
    for (uint32_t row = 0; row < h; ++row) {
        // Stored rows run from the bottom up, so pixel() is still called with top-down
        // coordinates.
        uint32_t y = h - 1 - row;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t c = pixel(x, y);
            // Each ARGB value is written low byte first: blue, green, red, then alpha when
            // present.
            f.push_back(uint8_t(c));
            f.push_back(uint8_t(c >> 8));
            f.push_back(uint8_t(c >> 16));
            if (alpha) f.push_back(uint8_t(c >> 24));
        }
    }
    return f;
}

Result Load(RecordingDevice& d, const std::vector<uint8_t>& file, TexturePtr* t, ImageInfo* info,
            uint32_t mips = 0) {
    TextureLoadOptions o;
    // A mip count of 0 asks for the whole chain; the 4x4 cases below get 3 levels from it.
    o.mip_levels = mips;
    return CreateTextureFromMemory(d, file.data(), file.size(), o, t, info);
}

}  // namespace

TEST(DdsReader, EveryFormatWithAndWithoutMipsLoadsAsStored) {
    const Format formats[] = {Format::A8R8G8B8, Format::X8R8G8B8, Format::A4R4G4B4, Format::R5G6B5,
                              Format::A1R5G5B5, Format::X1R5G5B5, Format::DXT1, Format::DXT3, Format::DXT5};
    RecordingDevice d;
    for (Format f : formats) {
        // With 5 levels, 16x8 halves all the way down to 1x1.
        for (uint32_t levels : {1u, 5u}) {
            SCOPED_TRACE(::testing::Message() << "format " << uint32_t(f) << " levels " << levels);
            DdsImage img = MakeDds(f, 16, 8, levels);
            std::vector<uint8_t> file = WriteDds(img);
            DdsImage back;
            std::string error;
            ASSERT_TRUE(ReadDds(file.data(), file.size(), &back, &error)) << error;
            EXPECT_EQ(back.format, f);
            ASSERT_EQ(back.levels.size(), levels);

            TexturePtr t;
            ImageInfo info;
            // As many levels as the file has: each is copied byte for byte.
            ASSERT_EQ(Load(d, file, &t, &info, levels), Result::Ok);
            EXPECT_EQ(t->GetFormat(), f);
            EXPECT_EQ(info.format, f);
            EXPECT_EQ(info.width, 16u);
            EXPECT_EQ(info.mip_levels, levels);
            EXPECT_EQ(info.image_file_format, ImageFileFormat::Dds);
            ASSERT_EQ(t->GetLevelCount(), levels);
            for (uint32_t l = 0; l < levels; ++l) EXPECT_EQ(t->LevelData(l), img.levels[l].data) << "level " << l;
        }
    }
}

TEST(DdsReader, MissingLevelsAreMadeFromTheStoredOnes) {
    RecordingDevice d;
    DdsImage img = MakeDds(Format::X8R8G8B8, 4, 4, 1);
    for (size_t i = 0; i < img.levels[0].data.size(); i += 4) {
        // Even pixels are opaque black and odd ones opaque white, so columns alternate.
        uint32_t v = (i / 4) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        std::memcpy(&img.levels[0].data[i], &v, 4);
    }
    std::vector<uint8_t> file = WriteDds(img);
    TexturePtr t;
    ImageInfo info;
    ASSERT_EQ(Load(d, file, &t, &info, 0), Result::Ok);
    // 4x4 to a full chain gives 4, 2 and 1 wide, so 3 levels.
    ASSERT_EQ(t->GetLevelCount(), 3u);
    uint32_t px;
    ASSERT_TRUE(ReadTexel(*t, 2, 0, 0, &px));
    // The 1x1 level averages 8 black and 8 white texels, about 128 per colour channel, with alpha
    // still opaque.
    EXPECT_NEAR(int(px & 0xff), 128, 1);
    EXPECT_EQ(px >> 24, 0xFFu);
}

TEST(DdsReader, TruncatedFilesAreRefusedAtEveryLength) {
    for (Format f : {Format::DXT5, Format::A8R8G8B8}) {
        std::vector<uint8_t> file = WriteDds(MakeDds(f, 8, 8, 4));
        DdsImage out;
        // Every prefix, from empty to one byte short, must be refused, and the whole file must be
        // accepted.
        for (size_t len = 0; len < file.size(); ++len) {
            std::vector<uint8_t> part(file.begin(), file.begin() + len);  // exact size, so ASan sees overreads
            EXPECT_FALSE(ReadDds(part.data(), part.size(), &out)) << len;
        }
        EXPECT_TRUE(ReadDds(file.data(), file.size(), &out));
    }
}

TEST(DdsReader, LyingHeadersAreRefused) {
    // Each offset below is 4 plus the field's place in the header, the 4 being the file's leading
    // magic.
    const std::vector<uint8_t> good = WriteDds(MakeDds(Format::DXT1, 8, 8, 1));
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"huge width", 4 + 12, 0xFFFFFFFFu},
        {"huge height", 4 + 8, 0x40000000u},
        {"zero width", 4 + 12, 0},
        {"size beyond the data", 4 + 12, 4096},
        {"too many mips", 4 + 24, 60},
        {"header size", 4, 100},
        {"pixel format size", 4 + 72, 0},
        {"unknown fourcc", 4 + 80, 0x31313131u},
        {"DX10", 4 + 80, 0x30315844u},
        {"cube map", 4 + 108, 0x200},
        {"volume", 4 + 108, 0x200000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = Put32At(good, c.offset, c.value);
        // Only the mip count case changes a second header word, the one at 4 + 4.
        if (std::string(c.what) == "too many mips") bad = Put32At(bad, 4 + 4, 0x20000 | 0x1007);
        DdsImage out;
        std::string error;
        EXPECT_FALSE(ReadDds(bad.data(), bad.size(), &out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        RecordingDevice d;
        TexturePtr t;
        // The loader maps each of these to InvalidData and leaves the texture pointer null.
        EXPECT_EQ(Load(d, bad, &t, nullptr), Result::InvalidData) << c.what;
        EXPECT_EQ(t, nullptr);
    }
    // Uncompressed: masks wider than the pixel, and a bit count that is not a whole pixel.
    std::vector<uint8_t> rgb = WriteDds(MakeDds(Format::R5G6B5, 4, 4, 1));
    DdsImage out;
    // Put32At returns a temporary vector that lives until the end of the full expression, so the
    // pointer passed to ReadDds stays valid for the call.
    EXPECT_FALSE(ReadDds(Put32At(rgb, 4 + 88, 0xFFFF0000u).data(), rgb.size(), &out));
    EXPECT_FALSE(ReadDds(Put32At(rgb, 4 + 84, 12).data(), rgb.size(), &out));
}

TEST(DdsReader, OtherMaskLayoutsAreConverted) {
    // A 24-bit file and an 8-bit luminance file become X8R8G8B8.
    DdsImage rgb24 = MakeDds(Format::X8R8G8B8, 2, 1, 1);
    std::vector<uint8_t> file = WriteDds(rgb24);
    // Changes the bit count to 24 and keeps only the 128-byte header. Two 3-byte pixels are then
    // appended.
    file = Put32At(file, 4 + 84, 24);
    file.resize(128);
    const uint8_t px24[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    file.insert(file.end(), px24, px24 + 6);
    DdsImage out;
    ASSERT_TRUE(ReadDds(file.data(), file.size(), &out));
    EXPECT_EQ(out.format, Format::X8R8G8B8);
    // Each 3-byte pixel gains an opaque fourth byte.
    EXPECT_EQ(out.levels[0].data, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF}));

    file = Put32At(Put32At(file, 4 + 76, 0x20000), 4 + 84, 8);
    // The first mask is set to 0xFF and the other two to 0. Two 1-byte pixels follow the header.
    file = Put32At(Put32At(Put32At(file, 4 + 88, 0xFF), 4 + 92, 0), 4 + 96, 0);
    file.resize(128 + 2);
    ASSERT_TRUE(ReadDds(file.data(), file.size(), &out));
    // Each luminance byte is copied into three channels and given an opaque fourth byte.
    EXPECT_EQ(out.levels[0].data, (std::vector<uint8_t>{0x10, 0x10, 0x10, 0xFF, 0x20, 0x20, 0x20, 0xFF}));
}

TEST(TextureLoader, ImagesAreRoundedUpToPowersOfTwoKeepingTheirSize) {
    RecordingDevice d;
    auto white = [](uint32_t, uint32_t) -> uint32_t { return 0xFFFFFFFFu; };
    std::vector<uint8_t> tga = MakeTga(300, 200, false, white);
    TexturePtr t;
    ImageInfo info;
    ASSERT_EQ(Load(d, tga, &t, &info, 1), Result::Ok);
    SurfaceDesc desc;
    t->GetLevelDesc(0, &desc);
    // 300 and 200 round up to the next powers of two, 512 and 256.
    EXPECT_EQ(desc.width, 512u);
    EXPECT_EQ(desc.height, 256u);
    // The reported info keeps the source size, not the texture's.
    EXPECT_EQ(info.width, 300u);
    EXPECT_EQ(info.height, 200u);
    EXPECT_EQ(info.mip_levels, 1u);
    EXPECT_EQ(info.format, Format::X8R8G8B8);
    EXPECT_EQ(desc.format, Format::X8R8G8B8);
    EXPECT_EQ(t->GetLevelCount(), 1u);
    uint32_t px;
    // The far corner of the texture holds image colour, so the added area is not left zeroed.
    ASSERT_TRUE(ReadTexel(*t, 0, 511, 255, &px));
    EXPECT_EQ(px, 0xFFFFFFFFu);

    // With alpha: A8R8G8B8, and the full chain when asked for.
    std::vector<uint8_t> tga32 = MakeTga(4, 4, true, [](uint32_t x, uint32_t) -> uint32_t {
        // The left half is transparent red and the right half opaque red.
        return x < 2 ? 0x00FF0000u : 0xFFFF0000u;
    });
    ASSERT_EQ(Load(d, tga32, &t, &info, 0), Result::Ok);
    EXPECT_EQ(t->GetFormat(), Format::A8R8G8B8);
    EXPECT_EQ(info.format, Format::A8R8G8B8);
    EXPECT_EQ(info.image_file_format, ImageFileFormat::Tga);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    ASSERT_TRUE(ReadTexel(*t, 0, 0, 3, &px));
    EXPECT_EQ(px, 0x00FF0000u);
    ASSERT_TRUE(ReadTexel(*t, 2, 0, 0, &px));
    // At 1x1, alpha averages 8 transparent and 8 opaque texels, about 128.
    EXPECT_NEAR(int(px >> 24), 128, 1);
}

TEST(TextureLoader, BoxFilterWeighsByCoverage) {
    // 3 -> 4: each output covers three quarters of a source pixel.
    std::vector<uint32_t> out = ResampleBox({0xFF000000u, 0xFFFFFFFFu, 0xFF000000u}, 3, 1, 4, 1);
    // Output 1 spans source 0.75 to 1.5: a quarter of black and a half of white. That gives 2/3 of
    // 255, which is 170. Output 0 lies wholly inside black.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0] & 0xff, 0u);
    EXPECT_EQ(out[1] & 0xff, 170u);
    EXPECT_EQ(out[2] & 0xff, 170u);
    EXPECT_EQ(out[3] & 0xff, 0u);
    EXPECT_EQ(out[1] >> 24, 255u);
    // 2x2 -> 1x1 is the mean.
    out = ResampleBox({0x00000000u, 0xFFFFFFFFu, 0x00000000u, 0xFFFFFFFFu}, 2, 2, 1, 1);
    // Two transparent black and two opaque white texels average 127.5 per channel, which rounds to
    // 0x80.
    EXPECT_EQ(out[0], 0x80808080u);
}

TEST(TextureLoader, ConvertsToTheAskedFormatAndColourKey) {
    RecordingDevice d;
    std::vector<uint8_t> tga = MakeTga(8, 8, false, [](uint32_t x, uint32_t y) -> uint32_t {
        // The texels form a checkerboard of opaque magenta and opaque green.
        return (x + y) % 2 ? 0xFFFF00FFu : 0xFF00FF00u;
    });
    TextureLoadOptions o;
    o.format = Format::DXT1;
    o.mip_levels = 1;
    o.color_key = 0xFFFF00FFu;
    TexturePtr t;
    ASSERT_EQ(CreateTextureFromMemory(d, tga.data(), tga.size(), o, &t), Result::Ok);
    EXPECT_EQ(t->GetFormat(), Format::DXT1);
    uint32_t px;
    ASSERT_TRUE(ReadTexel(*t, 0, 0, 0, &px));
    EXPECT_EQ(px, 0xFF00FF00u);
    ASSERT_TRUE(ReadTexel(*t, 0, 1, 0, &px));
    // Magenta matches the key and becomes transparent even in DXT1, while green at (0,0) is kept.
    EXPECT_EQ(px >> 24, 0u);  // keyed out: transparent

    o.format = Format::A4R4G4B4;
    o.color_key = 0;
    ASSERT_EQ(CreateTextureFromMemory(d, tga.data(), tga.size(), o, &t), Result::Ok);
    ASSERT_TRUE(ReadTexel(*t, 0, 1, 0, &px));
    // With the key at 0 nothing here matches. Magenta's channels are 0 or 0xFF, exact in 4 bits,
    // so it survives unchanged.
    EXPECT_EQ(px, 0xFFFF00FFu);
}

TEST(TextureLoader, FilesByPathAndBadInput) {
    RecordingDevice d;
    TempDir dir;
    std::vector<uint8_t> dds = WriteDds(MakeDds(Format::DXT3, 8, 8, 1));
    dir.Write("Tex.DDS", std::string(dds.begin(), dds.end()));
    TexturePtr t;
    ImageInfo info;
    // The file was written as Tex.DDS and opened as tex.dds, so path lookup ignores case.
    ASSERT_EQ(CreateTextureFromFile(d, dir.File("tex.dds"), TextureLoadOptions{}, &t, &info), Result::Ok);
    EXPECT_EQ(t->GetFormat(), Format::DXT3);
    EXPECT_EQ(CreateTextureFromFile(d, dir.File("missing.dds"), TextureLoadOptions{}, &t, &info),
              Result::FileNotFound);
    // The length is given explicitly: 17 bytes, the PNG signature followed by bytes that do not
    // decode.
    dir.Write("junk.png", std::string("\x89PNG\r\n\x1a\n garbage", 17));
    std::string error;
    EXPECT_EQ(CreateTextureFromFile(d, dir.File("junk.png"), TextureLoadOptions{}, &t, &info, &error),
              Result::InvalidData);
    EXPECT_FALSE(error.empty());
}

TEST(TextureLoader, ImagesUpToTheLargestSideLoadAndLargerOnesAreRefusedByTheirHeader) {
    const uint32_t most = kMaxImageSide;
    struct Case {
        uint32_t width, height;
        bool dds;
        bool loads;
    } cases[] = {
        {most, most, false, true},     {most + 1, 1, false, false}, {1, most + 1, false, false},
        {16384, 16384, false, false},  {most, 4, true, true},       {most + 1, 4, true, false},
        {4, most + 1, true, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file =
            c.dds ? WriteDds(MakeDds(Format::DXT1, c.width, c.height, 1)) : MakeGreyPng(c.width, c.height, 0x40);
        RecordingDevice d;
        TexturePtr t;
        std::string error;
        size_t peak = 0;
        Result result;
        {
            HeapMeter meter;
            TextureLoadOptions o;
            o.mip_levels = 1;
            result = CreateTextureFromMemory(d, file.data(), file.size(), o, &t, nullptr, &error);
            peak = meter.PeakBytes();
        }
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.dds ? " dds" : " png");
        if (c.loads) {
            EXPECT_EQ(result, Result::Ok) << what << ": " << error;
            continue;
        }
        EXPECT_EQ(result, Result::InvalidData) << what;
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(error, "the image is " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             " pixels, more than the 2048 a side a texture may have")
            << what;
        // Refused from its header: no pixel of it was decoded.
        if (HeapMeter::Available()) {
            // A peak below the file's size plus 64 KiB means the refusal came before any pixel
            // buffer was allocated.
            EXPECT_LT(peak, file.size() + 64 * 1024) << what;
        }
    }
}

TEST(TextureLoader, AFileWithItsChainStoredIsHeldOnlyAsReadAndAsTheTexture) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "needs the sanitized build's allocation hooks";
    RecordingDevice d;
    TempDir dir;
    // 256 x 256 with all 9 levels: about 350 KB, loaded as a picture is when a box opens.
    const std::vector<uint8_t> dds = WriteDds(MakeDds(Format::A8R8G8B8, 256, 256, 9));
    dir.Write("box.dds", std::string(dds.begin(), dds.end()));
    TexturePtr t;
    size_t peak = 0;
    {
        HeapMeter meter;
        ASSERT_EQ(CreateTextureFromFile(d, dir.File("box.dds"), TextureLoadOptions{}, &t, nullptr), Result::Ok);
        peak = meter.PeakBytes();
    }
    ASSERT_EQ(t->GetLevelCount(), 9u);
    // The file's bytes, the levels as read and the texture's own copy, each once; neither the
    // storage of a growing read nor decoded pixels no level is made from.
    EXPECT_LT(peak, dds.size() * 33 / 10) << "file of " << dds.size() << " bytes";
}

TEST(PixelFormats, DxtBlocksRoundTripFlatAndTwoColourBlocks) {
    for (Format f : {Format::DXT1, Format::DXT3, Format::DXT5}) {
        std::vector<uint32_t> px(16);
        // Colours exact in 5:6:5, alpha exact in 4 bits (for DXT3).
        for (int i = 0; i < 16; ++i) px[i] = (i % 3 ? 0xFF0000FFu : 0xFFFF0000u);
        std::vector<uint8_t> enc = EncodeFromArgb(f, px, 4, 4);
        std::vector<uint32_t> dec;
        ASSERT_TRUE(DecodeToArgb(f, enc.data(), enc.size(), 4, 4, RowPitchOf(f, 4), &dec));
        EXPECT_EQ(dec, px) << uint32_t(f);
    }
    // Uniform alpha 0x88 with one texel at 0x11 must come back exact through DXT5's alpha block.
    std::vector<uint32_t> alpha(16, 0x8800FF00u);
    alpha[5] = 0x1100FF00u;
    std::vector<uint8_t> enc = EncodeFromArgb(Format::DXT5, alpha, 4, 4);
    std::vector<uint32_t> dec;
    // A 4x4 DXT5 level is one 16-byte block row, so the pitch is 16.
    ASSERT_TRUE(DecodeToArgb(Format::DXT5, enc.data(), enc.size(), 4, 4, 16, &dec));
    EXPECT_EQ(dec, alpha);
    // Decoding refuses data too short for the level.
    EXPECT_FALSE(DecodeToArgb(Format::DXT5, enc.data(), enc.size() - 1, 4, 4, 16, &dec));
}
