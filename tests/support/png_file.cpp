/*
 * Builds a complete PNG in memory, all of one grey shade: signature, IHDR, one IDAT of
 * zlib-compressed rows, and IEND. Each chunk is framed by a big-endian length and a CRC.
 */
#include "support/png_file.h"

#include <zlib.h>

#include <string>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length, which is why start is taken after the
    // length.
    Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

}  // namespace

std::vector<uint8_t> MakeGreyPng(uint32_t width, uint32_t height, uint8_t shade) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey, deflate, no interlace
    PutChunk(png, "IHDR", header);

    // Each scanline is a filter byte followed by one byte per pixel, so an image 3 pixels wide has
    // 4-byte rows.
    std::vector<uint8_t> row(size_t(width) + 1, shade);
    row[0] = 0;  // no filter
    std::vector<uint8_t> deflated;
    std::vector<uint8_t> buffer(1 << 16);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // The extra pass at y == height feeds no input and asks for Z_FINISH; the inner loop runs
    // again while the buffer comes back full, or until the stream end is written.
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : uInt(row.size());
        int code;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            code = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            deflated.insert(deflated.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (last && code != Z_STREAM_END));
    }
    deflateEnd(&z);
    PutChunk(png, "IDAT", deflated);
    PutChunk(png, "IEND", {});
    return png;
}
