/*
 * Turns image file bytes into device textures. CreateTextureFromFile reads the file under a size
 * cap and passes the bytes to CreateTextureFromMemory. That function either parses DDS levels with
 * the DDS reader or decodes any other format to ARGB through DecodeImage. Each texture side is the
 * requested or source size rounded up to a power of two, then halved until the device caps accept
 * it. Levels are filled from the top down: a DDS level whose size and format match is copied as
 * stored, and every other level is box-resampled from the level above (or from the source) and
 * encoded to the target format.
 */
#include "platform/texture_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dds_reader.h"
#include "platform/file_reader.h"
#include "platform/pixel_format.h"
#include "platform/stb_image_unit.h"

namespace platform {

namespace {

// Files beyond this are not textures we would make.
constexpr size_t kMaxImageFileBytes = 256u << 20;

// Only labels an image that stb_image has already decoded, judged by its leading signature bytes;
// anything that matches none of them is reported as Tga.
ImageFileFormat SniffFormat(const uint8_t* p, size_t size) {
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') return ImageFileFormat::Bmp;
    if (size >= 4 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') return ImageFileFormat::Png;
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xD8) return ImageFileFormat::Jpg;
    if (size >= 2 && p[0] == 'P' && (p[1] == '6' || p[1] == '5')) return ImageFileFormat::Ppm;
    return ImageFileFormat::Tga;
}

// Copies a level's bytes (rows of RowPitchOf) into a texture level.
Result WriteLevel(Texture& texture, uint32_t level, const std::vector<uint8_t>& bytes) {
    // The byte count must equal the level's size exactly, so bytes made for another format or size
    // are refused with InvalidCall before anything is locked.
    SurfaceDesc desc;
    if (Failed(texture.GetLevelDesc(level, &desc)) || bytes.size() != desc.size) return Result::InvalidCall;
    LockedRect lr;
    if (Result r = texture.LockRect(level, &lr, nullptr, 0); Failed(r)) return r;
    std::memcpy(lr.bits, bytes.data(), bytes.size());
    // The unlock's result becomes the result of the whole write.
    return texture.UnlockRect(level);
}

}  // namespace

// Doubles from 1 until it reaches n, stopping at 2^31 so the shift cannot overflow. Examples:
// n=300 goes 1, 2, … 256, 512 and returns 512; n=256 returns 256; n=0 or n=1 returns 1; any n
// above 2^31 returns 2^31.
uint32_t NextPowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

// DDS files go through the DDS reader, and only their top level is decoded. Any other file goes
// through stb_image twice: first a header-only probe checks the sides, then a full decode forced
// to four channels. On any failure *image is left as it was.
bool DecodeImage(const void* data, size_t size, DecodedImage* image, ImageFileFormat* file_format,
                 std::string* error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!data || size == 0 || !image) {
        if (error) *error = "no data";
        return false;
    }
    if (IsDds(data, size)) {
        DdsImage dds;
        if (!ReadDds(data, size, &dds, error)) return false;
        DecodedImage out;
        out.width = dds.width;
        out.height = dds.height;
        // Only these formats report alpha, so for example DXT1 data decodes with has_alpha false.
        out.has_alpha = dds.format == Format::A8R8G8B8 || dds.format == Format::A4R4G4B4 ||
                        dds.format == Format::A1R5G5B5 || dds.format == Format::DXT3 ||
                        dds.format == Format::DXT5;
        // The decoded image is the top level alone; the smaller stored levels play no part here.
        const DdsLevel& l = dds.levels[0];
        if (!DecodeToArgb(dds.format, l.data.data(), l.data.size(), l.width, l.height, l.pitch, &out.argb)) {
            if (error) *error = "bad level data";
            return false;
        }
        if (file_format) *file_format = ImageFileFormat::Dds;
        *image = std::move(out);
        return true;
    }
    // stb_image takes the length as an int, so larger buffers cannot be handed to it.
    if (size > size_t(0x7FFFFFFF)) {
        if (error) *error = "file too large";
        return false;
    }
    // The header says the size; the pixels of an image too large are never decoded.
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(p, int(size), &w, &h, &channels)) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
        return false;
    }
    if (w <= 0 || h <= 0) {
        if (error) *error = "image size out of range";
        return false;
    }
    // Refused here, from the header alone, so an oversized image never gets a pixel buffer
    // allocated.
    if (uint32_t(w) > kMaxImageSide || uint32_t(h) > kMaxImageSide) {
        if (error) *error = ImageTooLargeReason(uint32_t(w), uint32_t(h));
        return false;
    }
    int decoded_w = 0, decoded_h = 0;
    // Asking for 4 components yields R, G, B, A bytes per pixel, while channels receives the
    // file's own channel count, which then decides has_alpha.
    unsigned char* pixels = stbi_load_from_memory(p, int(size), &decoded_w, &decoded_h, &channels, 4);
    if (!pixels) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
        return false;
    }
    // The decoder reads the header again; what it decoded is what the header said.
    if (decoded_w != w || decoded_h != h) {
        stbi_image_free(pixels);
        if (error) *error = "image size out of range";
        return false;
    }
    DecodedImage out;
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.has_alpha = channels == 2 || channels == 4;
    // The product is taken in size_t; both sides are already bounded by kMaxImageSide.
    out.argb.resize(size_t(w) * h);
    for (size_t i = 0; i < out.argb.size(); ++i) {
        const unsigned char* s = pixels + i * 4;
        // Reorders the bytes into ARGB. For example, the RGBA bytes 10, 20, 30, 255 become
        // MakeArgb(255, 10, 20, 30).
        out.argb[i] = MakeArgb(s[3], s[0], s[1], s[2]);
    }
    stbi_image_free(pixels);
    if (file_format) *file_format = SniffFormat(p, size);
    *image = std::move(out);
    return true;
}

Result CreateTextureFromMemory(Device& device, const void* data, size_t size,
                               const TextureLoadOptions& options, TexturePtr* texture, ImageInfo* info,
                               std::string* error) {
    // A requested format must be a texture format; Unknown means the format is taken from the
    // file.
    if (!texture) return Result::InvalidCall;
    if (options.format != Format::Unknown && !IsTextureFormat(options.format)) return Result::InvalidCall;

    // The source: DDS levels as stored, or the decoded pixels of any other file.
    DdsImage dds;
    // The DDS data stays alive in dds through the level loop, because matching levels are copied
    // from it.
    bool is_dds = IsDds(data, size);
    DecodedImage image;
    ImageInfo file;
    file.depth = 1;
    file.resource_type = kResourceTypeTexture;
    Format source_format;
    if (is_dds) {
        if (!ReadDds(data, size, &dds, error)) return Result::InvalidData;
        source_format = dds.format;
        file.width = dds.width;
        file.height = dds.height;
        file.mip_levels = uint32_t(dds.levels.size());
        file.image_file_format = ImageFileFormat::Dds;
    } else {
        if (!DecodeImage(data, size, &image, &file.image_file_format, error)) return Result::InvalidData;
        source_format = image.has_alpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
        file.width = image.width;
        file.height = image.height;
        file.mip_levels = 1;
    }
    file.format = source_format;

    // Example: a 300x200 PNG with no size override becomes 512x256. On a device whose maximum
    // width is 256, the width halves to 256. Halving never goes below 1.
    const Format format = options.format != Format::Unknown ? options.format : source_format;
    uint32_t width = NextPowerOfTwo(options.width ? options.width : file.width);
    uint32_t height = NextPowerOfTwo(options.height ? options.height : file.height);
    const DeviceCaps& caps = device.GetCaps();
    while (width > caps.max_texture_width && width > 1) width /= 2;
    while (height > caps.max_texture_height && height > 1) height /= 2;
    // A requested level count is capped at the full chain; 0 asks for the full chain.
    uint32_t levels = options.mip_levels ? std::min(options.mip_levels, Texture::FullChainLength(width, height))
                                         : Texture::FullChainLength(width, height);

    TexturePtr made;
    if (Result r = device.CreateTexture(width, height, levels, options.usage, format, options.pool, &made);
        Failed(r)) {
        if (error) *error = "cannot create the texture";
        return r;
    }

    // Level by level: a DDS level of the right size and format is copied as stored; any other
    // level is made from the one above it (or from the source) with the box filter.
    // A copied level is decoded only when the level below it is made from it: a file with its
    // whole chain stored needs no pixels at all.
    auto copies = [&](uint32_t level) {
        // A colour key must change pixels, so it rules out copying. Copying also needs a DDS file
        // with this level stored in the texture's format, with matching size and byte count.
        if (!is_dds || level >= dds.levels.size() || dds.format != format || options.color_key != 0) return false;
        SurfaceDesc desc;
        made->GetLevelDesc(level, &desc);
        const DdsLevel& l = dds.levels[level];
        return l.width == desc.width && l.height == desc.height && l.data.size() == desc.size;
    };
    // Holds the ARGB pixels of the last level written, or stays empty when no level below needs
    // them; previous_w and previous_h give its size.
    std::vector<uint32_t> previous;
    uint32_t previous_w = 0, previous_h = 0;
    for (uint32_t level = 0; level < made->GetLevelCount(); ++level) {
        SurfaceDesc desc;
        made->GetLevelDesc(level, &desc);
        // Evaluated before this level's stored bytes are released, because copies() compares their
        // size.
        const bool copied = copies(level);
        std::vector<uint32_t> pixels;
        if (copied) {
            if (Result r = WriteLevel(*made, level, dds.levels[level].data); Failed(r)) return r;
            // Its stored bytes are no longer needed once in the texture.
            std::vector<uint8_t>().swap(dds.levels[level].data);
            // A copied level is decoded back to ARGB only when the next level will be resampled
            // from it.
            if (level + 1 < made->GetLevelCount() && !copies(level + 1) &&
                !DecodeTextureLevel(*made, level, &pixels))
                return Result::InvalidData;
        } else {
            // Only reached for the top level. Any later level has either a copied level above it
            // that was decoded, or a resampled one.
            if (previous.empty()) {
                std::vector<uint32_t> source;
                uint32_t sw, sh;
                if (is_dds) {
                    const DdsLevel& l = dds.levels[0];
                    if (!DecodeToArgb(dds.format, l.data.data(), l.data.size(), l.width, l.height, l.pitch,
                                      &source))
                        return Result::InvalidData;
                    sw = l.width;
                    sh = l.height;
                } else {
                    // Moved rather than copied, since the top level is the only user of the
                    // decoded image.
                    source = std::move(image.argb);
                    sw = image.width;
                    sh = image.height;
                }
                // The key is applied to source pixels before filtering. Example: a key of
                // 0xFFFF00FF turns exactly-matching pixels into 0, and the filter then blends them
                // with their neighbours.
                if (options.color_key)
                    for (uint32_t& c : source)
                        if (c == options.color_key) c = 0;
                // The top level is also resampled, for example from 300x200 up to 512x256.
                pixels = ResampleBox(source, sw, sh, desc.width, desc.height);
            } else {
                pixels = ResampleBox(previous, previous_w, previous_h, desc.width, desc.height);
            }
            // Encoded to the target format. WriteLevel refuses the result if its size differs from
            // the level's.
            if (Result r = WriteLevel(*made, level, EncodeFromArgb(format, pixels, desc.width, desc.height));
                Failed(r))
                return r;
        }
        previous = std::move(pixels);
        previous_w = desc.width;
        previous_h = desc.height;
    }
    *texture = std::move(made);
    // Reports what the file held, not the size or format of the texture that was made.
    if (info) *info = file;
    return Result::Ok;
}

Result CreateTextureFromFile(Device& device, std::string_view path, const TextureLoadOptions& options,
                             TexturePtr* texture, ImageInfo* info, std::string* error) {
    std::vector<uint8_t> bytes;
    // The read is capped at kMaxImageFileBytes. Every result other than Ok or TooLarge is reported
    // as FileNotFound.
    switch (ReadFile(path, kMaxImageFileBytes, &bytes)) {
        case ReadResult::Ok: break;
        case ReadResult::TooLarge:
            if (error) *error = "file too large";
            return Result::InvalidData;
        default:
            if (error) *error = "file not found";
            return Result::FileNotFound;
    }
    return CreateTextureFromMemory(device, bytes.data(), bytes.size(), options, texture, info, error);
}

}  // namespace platform
