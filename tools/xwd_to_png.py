#!/usr/bin/env python3
"""Turns an X window dump (xwd, 24 or 32 bits a pixel, TrueColor) into a PNG, with nothing but
the standard library: tools/xwd_to_png.py IN.xwd OUT.png."""
import struct
import sys
import zlib


def read_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    if step not in (3, 4):
        raise SystemExit("only 24- and 32-bit dumps are handled, not %d bits" % bits_per_pixel)

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    order = "<" if byte_order == 0 else ">"
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        out = bytearray(b"\0")  # PNG filter type 0 for the row
        for x in range(width):
            chunk = line[x * step:(x + 1) * step]
            pixel = int.from_bytes(chunk, "little" if order == "<" else "big")
            out += bytes(((pixel >> s) & 0xFF) for s in shifts)
        rows.append(bytes(out))
    return width, height, b"".join(rows)


def write_png(path, width, height, raw):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit("usage: xwd_to_png.py IN.xwd OUT.png")
    with open(sys.argv[1], "rb") as f:
        w, h, pixels = read_xwd(f.read())
    write_png(sys.argv[2], w, h, pixels)
