#!/usr/bin/env python3
"""Writes the small PNG seeds of the signature fuzzer (fuzz/corpus/signature).

One image per colour type and bit depth the decoder must convert to RGBA,
plus an interlaced one and one wider than the 900-pixel cap. The JPEG seeds
beside them were written with stb_image_write's stbi_write_jpg (colour and
grey, quality 60), the encoder the core already links.
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, palette=None, interlace=0):
    raw = b"".join(b"\x00" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", palette)
    out += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    shade = lambda x, y, w: 255 * x // max(1, w - 1)
    seeds = {
        # grey 8-bit, a left-to-right ramp through the fade band
        "grey8.png": png(12, 3, 8, 0, [bytes(shade(x, y, 12) for x in range(12)) for y in range(3)]),
        # grey with alpha
        "grey_alpha.png": png(4, 2, 8, 4, [bytes([0, 255, 200, 128] * 2) for _ in range(2)]),
        # RGB 16-bit
        "rgb16.png": png(3, 2, 16, 2, [struct.pack(">9H", *([65535, 30000, 0] * 3)) for _ in range(2)]),
        # RGBA 8-bit: a black stroke on white paper
        "rgba.png": png(4, 4, 8, 6, [b"".join(bytes([0, 0, 0, 255]) if x == y else bytes([255] * 4)
                                              for x in range(4)) for y in range(4)]),
        # palette, 2 bits a pixel
        "palette.png": png(8, 2, 2, 3, [bytes([0b00011011, 0b11100100]) for _ in range(2)],
                           palette=bytes([0, 0, 0, 255, 255, 255, 200, 200, 200, 240, 240, 240])),
        # Adam7 interlaced (one pixel: only the first pass holds data)
        "interlaced.png": png(1, 1, 8, 2, [bytes([200, 200, 200])], interlace=1),
        # wider than the cap: scaled down to 900 pixels
        "wide.png": png(1200, 2, 8, 0, [bytes([255]) * 1200, bytes([0]) * 1200]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "signature"))
