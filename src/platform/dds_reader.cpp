/*
 * Turns a DDS file held in memory into a DdsImage of mip levels, and turns one back into bytes.
 * ReadDds checks the 128-byte file header and picks a device format from the FourCC or the channel
 * masks. It also picks a conversion: block formats and exactly matched masks are copied, while
 * 24-bit RGB and other mask layouts are widened to 32-bit pixels. Levels are read one after
 * another, each half the size of the last. WriteDds writes a matching header for the block and
 * mask formats it knows and appends each level's bytes unchanged.
 */
#include "platform/dds_reader.h"

#include <cstring>

namespace platform {

namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
// The magic then the header: 128 bytes, where the first level's data begins.
constexpr uint32_t kFileHeaderBytes = 4 + kHeaderSize;

// Header and pixel-format flags.
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfFourCC = 0x4;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000;
constexpr uint32_t kPfAlpha = 0x2;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;
constexpr uint32_t kFourCCDx10 = 0x30315844;  // "DX10"
constexpr uint32_t kFourCCDxt2 = 0x32545844;
constexpr uint32_t kFourCCDxt4 = 0x34545844;

// Little-endian; every caller reads inside the 128 bytes that ReadDds has already checked are
// present.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

struct PixelFormat {
    uint32_t flags, fourcc, bits, r, g, b, a;
};

// How a file's uncompressed pixels turn into a device format.
enum class Conversion { Copy, Rgb24, Masks };

// Returns false so a caller can `return Fail(...)`. The reason is copied into *error at once, so a
// temporary string's c_str is enough.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The format a mask set names exactly, if any.
Format FormatOfMasks(const PixelFormat& pf) {
    // Alpha variants are chosen only when the alpha flag is set and the alpha mask matches too;
    // otherwise the X variant is used, or Unknown for R5G6B5.
    bool alpha = (pf.flags & kPfAlphaPixels) != 0;
    if (pf.bits == 32 && pf.r == 0xFF0000 && pf.g == 0xFF00 && pf.b == 0xFF)
        return alpha && pf.a == 0xFF000000u ? Format::A8R8G8B8 : Format::X8R8G8B8;
    if (pf.bits == 16 && pf.r == 0xF800 && pf.g == 0x7E0 && pf.b == 0x1F && !alpha) return Format::R5G6B5;
    if (pf.bits == 16 && pf.r == 0x7C00 && pf.g == 0x3E0 && pf.b == 0x1F)
        return alpha && pf.a == 0x8000 ? Format::A1R5G5B5 : Format::X1R5G5B5;
    if (pf.bits == 16 && pf.r == 0xF00 && pf.g == 0xF0 && pf.b == 0xF && alpha && pf.a == 0xF000)
        return Format::A4R4G4B4;
    return Format::Unknown;
}

// One channel of a pixel by its mask, scaled to 0..255.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    // A zero mask, such as a missing alpha mask, gives 0.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t max = mask >> shift;
    // The field is rescaled to 0..255 with rounding. For example, mask 0x7C00 gives shift 10 and
    // max 31, and a field of 16 gives (16*255+15)/31 = 132. 64-bit math keeps a wide field times
    // 255 from overflowing.
    return uint32_t((uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace

std::string ImageTooLargeReason(uint32_t width, uint32_t height) {
    return "the image is " + std::to_string(width) + "x" + std::to_string(height) + " pixels, more than the " +
           std::to_string(kMaxImageSide) + " a side a texture may have";
}

// Looks only at the magic; null or fewer than 4 bytes is never DDS.
bool IsDds(const void* data, size_t size) {
    return data && size >= 4 && U32(static_cast<const uint8_t*>(data)) == kMagic;
}

bool ReadDds(const void* data, size_t size, DdsImage* image, std::string* error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!image) return Fail(error, "no image");
    if (!IsDds(data, size)) return Fail(error, "not a DDS file");
    // Needed before any header field is read.
    if (size < kFileHeaderBytes) return Fail(error, "truncated header");
    const uint8_t* h = p + 4;
    if (U32(h) != kHeaderSize) return Fail(error, "bad header size");
    uint32_t flags = U32(h + 4);
    uint32_t height = U32(h + 8), width = U32(h + 12);
    // The stored count is used only when the flag says it is valid; a stored 0 becomes 1 below.
    uint32_t mips = (flags & kFlagMipCount) ? U32(h + 24) : 1;
    // The pixel format sits 72 bytes into the header, in the order flags, FourCC, bits, red,
    // green, blue, alpha.
    const uint8_t* pfp = h + 72;
    if (U32(pfp) != kPixelFormatSize) return Fail(error, "bad pixel format size");
    PixelFormat pf{U32(pfp + 4), U32(pfp + 8), U32(pfp + 12), U32(pfp + 16), U32(pfp + 20), U32(pfp + 24),
                   U32(pfp + 28)};
    uint32_t caps2 = U32(h + 108);
    if (caps2 & (kCaps2CubeMap | kCaps2Volume)) return Fail(error, "cube and volume textures are not supported");
    if (width == 0 || height == 0) return Fail(error, "image size out of range");
    if (width > kMaxImageSide || height > kMaxImageSide) return Fail(error, ImageTooLargeReason(width, height).c_str());
    if (mips == 0) mips = 1;
    // A count longer than the halving chain for this size allows cannot be laid out.
    if (mips > Texture::FullChainLength(width, height)) return Fail(error, "more mip levels than the size allows");

    Format format = Format::Unknown;
    Conversion conversion = Conversion::Copy;
    uint32_t file_bpp = 0;
    // Compressed Format values equal their FourCC codes, so the code is cast straight to a Format
    // and then checked.
    if (pf.flags & kPfFourCC) {
        if (pf.fourcc == kFourCCDx10) return Fail(error, "DX10 files are not supported");
        // The premultiplied variants store their blocks as DXT3 and DXT5 do.
        if (pf.fourcc == kFourCCDxt2) pf.fourcc = uint32_t(Format::DXT3);
        if (pf.fourcc == kFourCCDxt4) pf.fourcc = uint32_t(Format::DXT5);
        format = Format(pf.fourcc);
        if (!IsCompressedFormat(format)) return Fail(error, "unsupported FourCC");
    } else if (pf.flags & (kPfRgb | kPfLuminance | kPfAlpha)) {
        if (pf.bits != 8 && pf.bits != 16 && pf.bits != 24 && pf.bits != 32)
            return Fail(error, "unsupported bit count");
        // 1 to 4 bytes per file pixel, as only 8, 16, 24 and 32 bits pass.
        file_bpp = pf.bits / 8;
        format = FormatOfMasks(pf);
        if (format == Format::Unknown) {
            // Little-endian with red at 0xFF0000, the file bytes already run blue, green, red,
            // which is X8R8G8B8's byte order.
            if (pf.bits == 24 && pf.r == 0xFF0000 && pf.g == 0xFF00 && pf.b == 0xFF) {
                conversion = Conversion::Rgb24;
                format = Format::X8R8G8B8;
            } else {
                // 32 is special-cased because 1u << 32 is undefined. For 16 bits the limit is
                // 0xFFFF.
                uint32_t mask_limit = pf.bits == 32 ? 0xFFFFFFFFu : (1u << pf.bits) - 1;
                if ((pf.r | pf.g | pf.b | pf.a) & ~mask_limit) return Fail(error, "masks beyond the pixel");
                // With every mask zero, each channel would come out 0.
                if (!(pf.r | pf.g | pf.b | pf.a)) return Fail(error, "no channel masks");
                conversion = Conversion::Masks;
                // Both an alpha flag and a nonzero alpha mask are needed to keep alpha.
                bool alpha = (pf.flags & (kPfAlphaPixels | kPfAlpha)) && pf.a;
                format = alpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
            }
        }
    } else {
        return Fail(error, "unsupported pixel format");
    }

    DdsImage out;
    out.format = format;
    out.width = width;
    out.height = height;
    size_t offset = kFileHeaderBytes;
    // Each level halves, floored at 1: 5x3, then 2x1, then 1x1.
    uint32_t w = width, hgt = height;
    for (uint32_t level = 0; level < mips; ++level) {
        uint64_t file_bytes;
        if (IsCompressedFormat(format))
            file_bytes = uint64_t(LevelSizeOf(format, w, hgt));
        else
            file_bytes = uint64_t(w) * hgt * file_bpp;
        // offset never exceeds size: it starts at 128 and moves only by byte counts already
        // checked, so this subtraction cannot wrap.
        if (file_bytes > size - offset) return Fail(error, "truncated image data");
        const uint8_t* src = p + offset;
        DdsLevel l;
        l.width = w;
        l.height = hgt;
        // The pitch is taken from the device format, not from the file's pixel size.
        l.pitch = RowPitchOf(format, w);
        if (conversion == Conversion::Copy) {
            l.data.assign(src, src + file_bytes);
        } else {
            // Converted levels always hold 4 bytes per pixel.
            l.data.resize(size_t(w) * hgt * 4);
            for (size_t i = 0; i < size_t(w) * hgt; ++i) {
                const uint8_t* s = src + i * file_bpp;
                uint8_t* d = l.data.data() + i * 4;
                if (conversion == Conversion::Rgb24) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                    d[3] = 0xFF;
                    continue;
                }
                uint32_t px = 0;
                // Assembles the file pixel little-endian from its 1 to 4 bytes.
                for (uint32_t b = 0; b < file_bpp; ++b) px |= uint32_t(s[b]) << (8 * b);
                uint32_t r, g, bl;
                if (pf.flags & kPfLuminance) {
                    // A luminance file carries its grey level in the red mask.
                    r = g = bl = Channel(px, pf.r);
                } else {
                    r = Channel(px, pf.r);
                    g = Channel(px, pf.g);
                    bl = Channel(px, pf.b);
                }
                // Opaque unless alpha was kept above.
                uint32_t a = format == Format::A8R8G8B8 ? Channel(px, pf.a) : 255;
                // Written blue, green, red, alpha to match A8R8G8B8's byte order.
                d[0] = uint8_t(bl);
                d[1] = uint8_t(g);
                d[2] = uint8_t(r);
                d[3] = uint8_t(a);
            }
        }
        offset += size_t(file_bytes);
        out.levels.push_back(std::move(l));
        w = w > 1 ? w / 2 : 1;
        hgt = hgt > 1 ? hgt / 2 : 1;
    }
    *image = std::move(out);
    return true;
}

std::vector<uint8_t> WriteDds(const DdsImage& image) {
    std::vector<uint8_t> out;
    Put32(&out, kMagic);
    Put32(&out, kHeaderSize);
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;  // caps, height, width, pixel format
    if (image.levels.size() > 1) flags |= kFlagMipCount;
    flags |= IsCompressedFormat(image.format) ? 0x80000 : 0x8;  // linear size or pitch
    Put32(&out, flags);
    Put32(&out, image.height);
    Put32(&out, image.width);
    // Block formats store the top level's byte size, other formats the row pitch; with no levels
    // this is 0.
    Put32(&out, image.levels.empty() ? 0 : uint32_t(IsCompressedFormat(image.format)
                                                         ? image.levels[0].data.size()
                                                         : image.levels[0].pitch));
    Put32(&out, 0);  // depth
    // The count is written even when the flag leaves it unmarked.
    Put32(&out, uint32_t(image.levels.size()));
    // Seven fields plus these 11 reserved ones fill 72 bytes, the offset where ReadDds finds the
    // pixel format.
    for (int i = 0; i < 11; ++i) Put32(&out, 0);
    Put32(&out, kPixelFormatSize);
    PixelFormat pf{};
    switch (image.format) {
        case Format::DXT1:
        case Format::DXT3:
        case Format::DXT5: pf = {kPfFourCC, uint32_t(image.format), 0, 0, 0, 0, 0}; break;
        case Format::A8R8G8B8: pf = {kPfRgb | kPfAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}; break;
        case Format::X8R8G8B8: pf = {kPfRgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}; break;
        case Format::R5G6B5: pf = {kPfRgb, 0, 16, 0xF800, 0x7E0, 0x1F, 0}; break;
        case Format::A1R5G5B5: pf = {kPfRgb | kPfAlphaPixels, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}; break;
        case Format::X1R5G5B5: pf = {kPfRgb, 0, 16, 0x7C00, 0x3E0, 0x1F, 0}; break;
        case Format::A4R4G4B4: pf = {kPfRgb | kPfAlphaPixels, 0, 16, 0xF00, 0xF0, 0xF, 0xF000}; break;
        // Any other format gets an all-zero pixel format, which ReadDds rejects.
        default: break;
    }
    Put32(&out, pf.flags);
    Put32(&out, pf.fourcc);
    Put32(&out, pf.bits);
    Put32(&out, pf.r);
    Put32(&out, pf.g);
    Put32(&out, pf.b);
    Put32(&out, pf.a);
    // After the pixel format's 32 bytes this lands at offset 104, so caps2 falls at 108, where
    // ReadDds reads it.
    Put32(&out, 0x1000 | (image.levels.size() > 1 ? 0x400008u : 0u));  // caps1: texture, mipmap
    for (int i = 0; i < 4; ++i) Put32(&out, 0);  // caps2..4, reserved
    // Levels are appended as stored; converted levels already hold 32-bit pixels.
    for (const DdsLevel& l : image.levels) out.insert(out.end(), l.data.begin(), l.data.end());
    return out;
}

}  // namespace platform
