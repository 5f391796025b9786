/*
 * Converts texture data between its stored formats and 32-bit ARGB words (alpha in the top byte,
 * blue in the low one), and resamples ARGB images. Uncompressed formats go pixel by pixel through
 * PixelToArgb and ArgbToPixel. The block formats decode and encode 4x4 tiles: a DXT1 tile in 8
 * bytes, the others in 16, an alpha half followed by a DXT1-style colour half. The encoder picks
 * each texel's index against palettes produced by the decoder itself, so what it chooses is what a
 * decode shows. The texture helpers read a level through its description, data and pitch, or fill
 * it while it is locked.
 */
#include "platform/pixel_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

uint32_t Expand(uint32_t v, int bits) {
    // Replicating the high bits maps the full range onto 0..255 exactly.
    switch (bits) {
        case 1: return v ? 255 : 0;
        case 4: return (v << 4) | v;
        // Five bits of 31 give 248 | 7 = 255, and 16 gives 128 | 4 = 132; widths not listed, such
        // as 8, are returned unchanged.
        case 5: return (v << 3) | (v >> 2);
        case 6: return (v << 2) | (v >> 4);
        default: return v;
    }
}

// Little-endian: byte 0 is the low half.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void Write16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v & 0xff);
    p[1] = uint8_t((v >> 8) & 0xff);
}

// The inverse of Expand, rounded to nearest: 255 gives 31 in five bits, and 128 gives (3968 + 127)
// / 255 = 16.
uint32_t Round(uint32_t v8, int bits) { return (v8 * ((1u << bits) - 1) + 127) / 255; }

uint32_t Rgb565ToArgb(uint32_t c) {
    // Red in bits 11–15, green in 5–10, blue in 0–4; the result is always opaque.
    return MakeArgb(255, Expand((c >> 11) & 31, 5), Expand((c >> 5) & 63, 6), Expand(c & 31, 5));
}

// A DXT colour block: four colours from two 565 end points; in DXT1 with c0 <= c1 the third is
// the midpoint and the fourth transparent black.
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint32_t colors[16]) {
    // Bytes 0–1 and 2–3 hold the end points, little-endian. The c0 > c1 test below compares these
    // raw 16-bit values, not the expanded colours.
    uint32_t c0 = Read16(block), c1 = Read16(block + 2);
    uint32_t palette[4];
    palette[0] = Rgb565ToArgb(c0);
    palette[1] = Rgb565ToArgb(c1);
    auto channel = [](uint32_t c, int shift) { return (c >> shift) & 0xff; };
    if (!dxt1 || c0 > c1) {
        uint32_t r[2], g[2], b[2];
        for (int i = 0; i < 2; ++i) {
            r[i] = channel(palette[i], 16);
            g[i] = channel(palette[i], 8);
            b[i] = channel(palette[i], 0);
        }
        // Thirds are taken from the expanded 8-bit channels with rounding: red end points 255 and
        // 0 give 170 and 85.
        palette[2] = MakeArgb(255, (2 * r[0] + r[1] + 1) / 3, (2 * g[0] + g[1] + 1) / 3,
                              (2 * b[0] + b[1] + 1) / 3);
        palette[3] = MakeArgb(255, (r[0] + 2 * r[1] + 1) / 3, (g[0] + 2 * g[1] + 1) / 3,
                              (b[0] + 2 * b[1] + 1) / 3);
    } else {
        palette[2] = MakeArgb(255, (channel(palette[0], 16) + channel(palette[1], 16)) / 2,
                              (channel(palette[0], 8) + channel(palette[1], 8)) / 2,
                              (channel(palette[0], 0) + channel(palette[1], 0)) / 2);
        // Zero is transparent black, with alpha, red, green and blue all 0.
        palette[3] = 0;
    }
    uint32_t bits = uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) |
                    (uint32_t(block[7]) << 24);
    // Two bits per texel from byte 4 on, texel i at bits 2i and 2i+1, with texels in rows of four
    // (i = y * 4 + x).
    for (int i = 0; i < 16; ++i) colors[i] = palette[(bits >> (2 * i)) & 3];
}

void DecodeBlock(Format format, const uint8_t* block, uint32_t out[16]) {
    if (format == Format::DXT1) {
        DecodeColorBlock(block, true, out);
        return;
    }
    // In the 16-byte forms the colour half is bytes 8–15. It is always read in four-colour mode,
    // whatever the order of its end points.
    DecodeColorBlock(block + 8, false, out);
    uint32_t alpha[16];
    if (format == Format::DXT3) {
        // Four bits per texel, two texels per byte, the even texel in the low nibble; 15 expands
        // to 255.
        for (int i = 0; i < 16; ++i) alpha[i] = Expand((block[i / 2] >> (4 * (i & 1))) & 15, 4);
    } else {
        uint32_t a0 = block[0], a1 = block[1];
        uint32_t table[8] = {a0, a1};
        // Eight-value form: a0 = 255, a1 = 0 give 219 for index 2 ((6 × 255 + 3) / 7), falling to
        // 36 for index 7.
        if (a0 > a1) {
            for (int i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
        } else {
            // Six-value form: four values between the end points, then fixed 0 and 255 at indices
            // 6 and 7.
            for (int i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
            table[6] = 0;
            table[7] = 255;
        }
        uint64_t bits = 0;
        // The 48 index bits sit in bytes 2–7, three per texel, texel i at bit 3i.
        for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alpha[i] = table[(bits >> (3 * i)) & 7];
    }
    // The decoded alpha replaces the colour half's alpha byte, which was 255.
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | (alpha[i] << 24);
}

uint32_t Rgb565Of(uint32_t argb) {
    // Packs with Round, so an end point decoded again by Rgb565ToArgb lands on the nearest colour
    // 565 can hold.
    return (Round((argb >> 16) & 0xff, 5) << 11) | (Round((argb >> 8) & 0xff, 6) << 5) | Round(argb & 0xff, 5);
}

int ColorDistance(uint32_t a, uint32_t b) {
    // Squared distance over red, green and blue only; alpha is ignored. The largest value, 3 ×
    // 255², fits an int.
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int x = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        d += x * x;
    }
    return d;
}

// The colour half of a block: the two texels farthest apart are the end points, each texel
// takes the nearest of the four colours (or, in DXT1 with transparent texels, of three plus
// transparent).
void EncodeColorBlock(const uint32_t texels[16], bool dxt1, uint8_t* out) {
    // In DXT1 a texel below alpha 128 makes the block three-colour. first is the first texel that
    // counts toward the end points; outside DXT1 that is any texel.
    bool transparent = false;
    int first = -1;
    for (int i = 0; i < 16; ++i) {
        if (dxt1 && (texels[i] >> 24) < 128) transparent = true;
        else if (first < 0) first = i;
    }
    uint32_t end_a = 0, end_b = 0;
    // With every texel transparent, first stays -1, both end points stay 0, and every index below
    // becomes 3.
    if (first >= 0) {
        end_a = end_b = texels[first];
        int best = -1;
        // All 120 pairs are tried; the pair with the largest distance wins, and the first one
        // found wins on ties.
        for (int i = 0; i < 16; ++i)
            for (int j = i + 1; j < 16; ++j) {
                if (dxt1 && ((texels[i] >> 24) < 128 || (texels[j] >> 24) < 128)) continue;
                int d = ColorDistance(texels[i], texels[j]);
                if (d > best) {
                    best = d;
                    end_a = texels[i];
                    end_b = texels[j];
                }
            }
    }
    // Each end point is rounded to 565 before the order is settled, since the order the decoder
    // tests is that of the packed values.
    uint32_t c0 = Rgb565Of(end_a);
    uint32_t c1 = Rgb565Of(end_b);
    // Four-colour blocks need c0 > c1, the three-colour (transparent) form c0 <= c1.
    if (transparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    // Equal end points cannot satisfy c0 > c1, and a DXT1 decoder then reads three-colour mode;
    // index 0 is c0 in both modes, so an all-zero index word decodes right.
    if (!transparent && c0 == c1) {
        // A flat block: four-colour mode with every index 0.
        Write16(out, c0);
        Write16(out + 2, c1);
        std::memset(out + 4, 0, 4);
        return;
    }
    Write16(out, c0);
    Write16(out + 2, c1);
    // The decoder's own palette, so the choice matches what will be seen.
    uint8_t probe[8];
    std::memcpy(probe, out, 4);
    uint32_t palette[16];
    uint32_t table[4];
    for (int i = 0; i < 4; ++i) {
        // i × 0x55555555 sets every 2-bit index to i (2 gives 0xAAAAAAAA), so texel 0 of the
        // decoded probe is palette entry i.
        uint32_t bits = uint32_t(i) * 0x55555555u;
        probe[4] = uint8_t(bits);
        probe[5] = uint8_t(bits >> 8);
        probe[6] = uint8_t(bits >> 16);
        probe[7] = uint8_t(bits >> 24);
        DecodeColorBlock(probe, dxt1, palette);
        table[i] = palette[0];
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0;
        if (transparent && (texels[i] >> 24) < 128) {
            // Index 3 is transparent black in the three-colour form; only entries 0–2 compete for
            // the opaque texels.
            best = 3;
        } else {
            int best_d = 1 << 30;
            // Strict < keeps the lowest index on a tie.
            for (int k = 0; k < (transparent ? 3 : 4); ++k) {
                int d = ColorDistance(texels[i], table[k]);
                if (d < best_d) {
                    best_d = d;
                    best = k;
                }
            }
        }
        indices |= uint32_t(best) << (2 * i);
    }
    // Written little-endian, as DecodeColorBlock reads them.
    out[4] = uint8_t(indices);
    out[5] = uint8_t(indices >> 8);
    out[6] = uint8_t(indices >> 16);
    out[7] = uint8_t(indices >> 24);
}

void EncodeBlock(Format format, const uint32_t texels[16], uint8_t* out) {
    if (format == Format::DXT1) {
        EncodeColorBlock(texels, true, out);
        return;
    }
    uint32_t opaque[16];
    // The colour half goes at byte 8, encoded from the texels with alpha set to 255; the alpha
    // half fills bytes 0–7.
    for (int i = 0; i < 16; ++i) opaque[i] = texels[i] | 0xFF000000u;
    EncodeColorBlock(opaque, false, out + 8);
    if (format == Format::DXT3) {
        // Even texel in the low nibble, as DecodeBlock reads it; alpha 128 rounds to 8, which
        // expands back to 136.
        for (int i = 0; i < 8; ++i)
            out[i] = uint8_t(Round(texels[2 * i] >> 24, 4) | (Round(texels[2 * i + 1] >> 24, 4) << 4));
        return;
    }
    uint32_t lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        lo = std::min(lo, texels[i] >> 24);
        hi = std::max(hi, texels[i] >> 24);
    }
    // The eight-value form (a0 > a1) between the extremes; a flat block uses a0 == a1, whose
    // six-value table starts with the same value.
    uint32_t a0 = hi, a1 = lo;
    uint32_t table[8] = {a0, a1};
    // When a0 == a1, every texel is at distance 0 from index 0 and the strict < below keeps it. So
    // entries 6 and 7, which the decoder reads as 0 and 255, are never chosen.
    if (a0 > a1)
        for (int i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    else
        for (int i = 2; i < 8; ++i) table[i] = a0;
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t a = texels[i] >> 24;
        int best = 0, best_d = 1 << 30;
        for (int k = 0; k < 8; ++k) {
            int d = std::abs(int(a) - int(table[k]));
            if (d < best_d) {
                best_d = d;
                best = k;
            }
        }
        bits |= uint64_t(best) << (3 * i);
    }
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    // The 48 index bits are stored low byte first in bytes 2–7.
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeFromArgb(Format format, const std::vector<uint32_t>& argb, uint32_t width,
                                    uint32_t height) {
    // The output is zero-filled at the level's size. When argb holds fewer than width × height
    // words it is returned that way, and row padding past each row's pixels also stays zero.
    std::vector<uint8_t> out(LevelSizeOf(format, width, height), 0);
    if (argb.size() < size_t(width) * height) return out;
    uint32_t pitch = RowPitchOf(format, width);
    if (IsCompressedFormat(format)) {
        // Blocks lie in rows of (width + 3) / 4, pitch apart: width 10 gives three blocks per row.
        uint32_t block_bytes = format == Format::DXT1 ? 8 : 16;
        uint32_t texels[16];
        for (uint32_t by = 0; by < (height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                for (uint32_t i = 0; i < 16; ++i) {
                    // Texels beyond a small level repeat the edge.
                    uint32_t x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
                    // With width 2, columns 2 and 3 of the block clamp to x = 1.
                    texels[i] = argb[size_t(y) * width + x];
                }
                EncodeBlock(format, texels, out.data() + size_t(by) * pitch + size_t(bx) * block_bytes);
            }
        return out;
    }
    // Each pixel goes through ArgbToPixel at y * pitch + x * bpp.
    uint32_t bpp = BytesPerPixel(format);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ArgbToPixel(format, argb[size_t(y) * width + x], out.data() + size_t(y) * pitch + size_t(x) * bpp);
    return out;
}

namespace {

// One axis of a box resample: for each output sample, the source samples it covers with their
// weights (the overlap of the two footprints).
struct Tap {
    uint32_t index;
    float weight;
};

// Each output sample covers [i·scale, (i+1)·scale) of the source, weighted by overlap / scale, so
// its weights sum to 1. Shrinking 3 to 2 gives {0: 2/3, 1: 1/3} and {1: 1/3, 2: 2/3}. Growing 2 to
// 4 gives each output a single tap of weight 1, a copy of the source sample under it.
std::vector<std::vector<Tap>> BoxTaps(uint32_t from, uint32_t to) {
    std::vector<std::vector<Tap>> taps(to);
    double scale = double(from) / double(to);
    for (uint32_t i = 0; i < to; ++i) {
        double start = i * scale, end = (i + 1) * scale;
        // The floor of start is the first sample touched; s < from keeps every index inside the
        // source even if end rounds past it.
        for (uint32_t s = uint32_t(start); s < from && double(s) < end; ++s) {
            double overlap = std::min(end, double(s + 1)) - std::max(start, double(s));
            if (overlap > 0) taps[i].push_back({s, float(overlap / scale)});
        }
    }
    return taps;
}

}  // namespace

std::vector<uint32_t> ResampleBox(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                                  uint32_t new_width, uint32_t new_height) {
    // With the same size, the input vector is returned as it came.
    if (width == new_width && height == new_height) return argb;
    std::vector<uint32_t> out(size_t(new_width) * new_height, 0);
    // A short or empty input gives an all-zero image of the new size.
    if (argb.size() < size_t(width) * height || !width || !height) return out;
    auto tx = BoxTaps(width, new_width), ty = BoxTaps(height, new_height);
    // Horizontal pass into floats, then vertical.
    std::vector<float> mid(size_t(new_width) * height * 4);
    // The intermediate holds new_width × height samples of four unrounded floats, so the vertical
    // pass rounds only once.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < new_width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : tx[x]) {
                uint32_t c = argb[size_t(y) * width + t.index];
                // All four bytes, blue through alpha, are weighted alike; colour is not weighted
                // by alpha.
                for (int k = 0; k < 4; ++k) acc[k] += float((c >> (8 * k)) & 0xff) * t.weight;
            }
            for (int k = 0; k < 4; ++k) mid[(size_t(y) * new_width + x) * 4 + k] = acc[k];
        }
    for (uint32_t y = 0; y < new_height; ++y)
        for (uint32_t x = 0; x < new_width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : ty[y])
                for (int k = 0; k < 4; ++k) acc[k] += mid[(size_t(t.index) * new_width + x) * 4 + k] * t.weight;
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k) {
                // Adding 0.5 and truncating rounds to nearest; the result is clamped to 0..255.
                float v = acc[k] + 0.5f;
                uint32_t b = v <= 0 ? 0 : v >= 255 ? 255 : uint32_t(v);
                c |= b << (8 * k);
            }
            out[size_t(y) * new_width + x] = c;
        }
    return out;
}

uint32_t PixelToArgb(Format format, const uint8_t* p) {
    switch (format) {
        // Stored low byte first, so byte 0 is blue and byte 3 alpha.
        case Format::A8R8G8B8: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        case Format::X8R8G8B8: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | 0xFF000000u;
        // Three bytes, blue first; alpha is set to 255.
        case Format::R8G8B8: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | 0xFF000000u;
        case Format::R5G6B5: return Rgb565ToArgb(Read16(p));
        case Format::A4R4G4B4: {
            uint32_t c = Read16(p);
            return MakeArgb(Expand(c >> 12, 4), Expand((c >> 8) & 15, 4), Expand((c >> 4) & 15, 4),
                            Expand(c & 15, 4));
        }
        case Format::A1R5G5B5:
        case Format::X1R5G5B5: {
            uint32_t c = Read16(p);
            // Green has five bits here, and the alpha bit expands to 0 or 255.
            uint32_t a = format == Format::X1R5G5B5 ? 255 : Expand(c >> 15, 1);
            return MakeArgb(a, Expand((c >> 10) & 31, 5), Expand((c >> 5) & 31, 5), Expand(c & 31, 5));
        }
        // Any format not listed, the block formats among them, gives 0.
        default: return 0;
    }
}

void ArgbToPixel(Format format, uint32_t argb, uint8_t* p) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            p[0] = uint8_t(b); p[1] = uint8_t(g); p[2] = uint8_t(r);
            // X8R8G8B8 stores 255 in the fourth byte whatever the alpha.
            p[3] = uint8_t(format == Format::X8R8G8B8 ? 0xff : a);
            break;
        case Format::R8G8B8: p[0] = uint8_t(b); p[1] = uint8_t(g); p[2] = uint8_t(r); break;
        case Format::R5G6B5: Write16(p, (Round(r, 5) << 11) | (Round(g, 6) << 5) | Round(b, 5)); break;
        case Format::A4R4G4B4:
            Write16(p, (Round(a, 4) << 12) | (Round(r, 4) << 8) | (Round(g, 4) << 4) | Round(b, 4));
            break;
        case Format::A1R5G5B5:
        case Format::X1R5G5B5:
            // The top bit is set for X1R5G5B5, and for alpha of 128 and above.
            Write16(p, ((format == Format::X1R5G5B5 || a >= 128) ? 0x8000u : 0u) | (Round(r, 5) << 10) |
                           (Round(g, 5) << 5) | Round(b, 5));
            break;
        // Any format not listed leaves p untouched.
        default: break;
    }
}

bool DecodeToArgb(Format format, const uint8_t* src, size_t size, uint32_t width, uint32_t height,
                  uint32_t pitch, std::vector<uint32_t>* out) {
    // A null out or either dimension 0 fails at once.
    if (!out || width == 0 || height == 0) return false;
    if (IsCompressedFormat(format)) {
        uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
        uint32_t block_bytes = format == Format::DXT1 ? 8 : 16;
        // The last block row needs only its own blocks, not a whole pitch. DXT1 at 5 × 5 is 2 × 2
        // blocks of 8 bytes; with pitch 16 it needs 16 + 16 = 32 bytes.
        if (pitch < bw * block_bytes || size < size_t(pitch) * (bh - 1) + size_t(bw) * block_bytes)
            return false;
        out->assign(size_t(width) * height, 0);
        uint32_t texels[16];
        for (uint32_t by = 0; by < bh; ++by)
            for (uint32_t bx = 0; bx < bw; ++bx) {
                DecodeBlock(format, src + size_t(by) * pitch + size_t(bx) * block_bytes, texels);
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x) {
                        uint32_t px = bx * 4 + x, py = by * 4 + y;
                        // Texels of a partial edge block that fall outside the image are dropped.
                        if (px < width && py < height) (*out)[size_t(py) * width + px] = texels[y * 4 + x];
                    }
            }
        return true;
    }
    uint32_t bpp = BytesPerPixel(format);
    // A format with no bytes per pixel fails. The size check mirrors the one above: the last row
    // needs only width × bpp bytes.
    if (bpp == 0 || pitch < width * bpp || size < size_t(pitch) * (height - 1) + size_t(width) * bpp)
        return false;
    out->resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) (*out)[size_t(y) * width + x] = PixelToArgb(format, row + x * bpp);
    }
    return true;
}

bool DecodeTextureLevel(const Texture& texture, uint32_t level, std::vector<uint32_t>* out) {
    SurfaceDesc desc;
    if (Failed(texture.GetLevelDesc(level, &desc))) return false;
    const std::vector<uint8_t>& data = texture.LevelData(level);
    // The level's description gives format and size; its pitch comes from the texture.
    return DecodeToArgb(desc.format, data.data(), data.size(), desc.width, desc.height,
                        texture.LevelPitch(level), out);
}

bool FillTextureLevel(Texture& texture, uint32_t level, uint32_t argb) {
    SurfaceDesc desc;
    if (Failed(texture.GetLevelDesc(level, &desc))) return false;
    LockedRect lr;
    // If the lock fails, nothing is written and false returns; on success the level is unlocked
    // before returning.
    if (Failed(texture.LockRect(level, &lr, nullptr, 0))) return false;
    if (IsCompressedFormat(desc.format)) {
        // One encoded block repeated: every texel decodes to the colour's nearest block value.
        std::vector<uint8_t> block = EncodeFromArgb(desc.format, std::vector<uint32_t>(16, argb), 4, 4);
        // The block, or below the pixel, is repeated end to end over desc.size bytes without
        // regard to pitch, so any row padding is filled too. A tail shorter than one block or
        // pixel is left as it was.
        for (size_t at = 0; at + block.size() <= desc.size; at += block.size())
            std::memcpy(lr.bits + at, block.data(), block.size());
    } else {
        uint32_t bpp = BytesPerPixel(desc.format);
        // Four bytes hold the widest uncompressed pixel; only bpp of them are copied.
        uint8_t pixel[4] = {0, 0, 0, 0};
        ArgbToPixel(desc.format, argb, pixel);
        for (size_t at = 0; at + bpp <= desc.size; at += bpp) std::memcpy(lr.bits + at, pixel, bpp);
    }
    texture.UnlockRect(level);
    return true;
}

bool ReadTexel(const Texture& texture, uint32_t level, uint32_t x, uint32_t y, uint32_t* argb) {
    SurfaceDesc desc;
    if (!argb || Failed(texture.GetLevelDesc(level, &desc))) return false;
    // Coordinates outside the level fail before any data is read.
    if (x >= desc.width || y >= desc.height) return false;
    const std::vector<uint8_t>& data = texture.LevelData(level);
    uint32_t pitch = texture.LevelPitch(level);
    if (IsCompressedFormat(desc.format)) {
        uint32_t block_bytes = desc.format == Format::DXT1 ? 8 : 16;
        uint32_t texels[16];
        // Only the block holding the texel is decoded: x = 5, y = 6 is block (1, 1), and texel 9
        // in it.
        DecodeBlock(desc.format, data.data() + size_t(y / 4) * pitch + size_t(x / 4) * block_bytes, texels);
        *argb = texels[(y % 4) * 4 + (x % 4)];
        return true;
    }
    *argb = PixelToArgb(desc.format, data.data() + size_t(y) * pitch + size_t(x) * BytesPerPixel(desc.format));
    return true;
}

}  // namespace platform
