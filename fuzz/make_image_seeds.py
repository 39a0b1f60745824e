#!/usr/bin/env python3
"""Writes the small PNG seeds of the signature fuzzer (fuzz/corpus/signature)
and the seeds of the image bound fuzzer (fuzz/corpus/image_bound).

Signature: one image per colour type and bit depth the decoder must convert
to RGBA, plus an interlaced one and one wider than the 900-pixel cap. The
JPEG seeds beside them were written with stb_image_write's stbi_write_jpg
(colour and grey, quality 60), the encoder the core already links.

Image bound (256 x 256 = 65,536 pixels): PNGs and JPEGs just within and just
past the bound, a JPEG frame past it behind a padding byte the decoder
skips, an interlaced PNG and a palette one with transparency, a PNG of
one pixel whose data inflates to 16 MB, and a progressive JPEG of a hundred
refinement scans.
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


def zeros_png(width, height, depth, colour, inflated, palette=None, trns=None, interlace=0):
    """A PNG whose data is `inflated` zero bytes: filter 0 and zero samples."""
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", palette)
    if trns:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(bytes(inflated), 9)) + chunk(b"IEND", b"")
    return out


def claiming_chunk(png_bytes, length):
    """The PNG with its data chunk's length field set to `length`."""
    at = png_bytes.index(b"IDAT") - 4
    return png_bytes[:at] + struct.pack(">I", length) + png_bytes[at + 4:]


def jpeg(width, height, before_frame=b""):
    """A baseline grey JPEG whose one Huffman code of each table decodes every
    block from zero bits: the decoder makes the whole frame out of nothing."""
    be16 = lambda v: struct.pack(">H", v)
    out = b"\xff\xd8" + b"\xff\xdb" + be16(67) + b"\x00" + b"\x01" * 64 + before_frame
    out += b"\xff\xc0" + be16(11) + b"\x08" + be16(height) + be16(width) + b"\x01\x01\x11\x00"
    for table in (b"\x00", b"\x10"):
        out += b"\xff\xc4" + be16(20) + table + b"\x01" + bytes(15) + b"\x00"
    out += b"\xff\xda" + be16(8) + b"\x01\x01\x00\x00\x3f\x00" + bytes(8) + b"\xff\xd9"
    return out


def progressive_jpeg(width, height, refinements):
    """A progressive grey JPEG of no entropy-coded data: its DC scan, then
    `refinements` refinement scans of the whole AC band, each decoded from
    zero bits (every block ends at once), and each charged to the decoder's
    budget for the blocks it covers."""
    be16 = lambda v: struct.pack(">H", v)
    out = b"\xff\xd8" + b"\xff\xdb" + be16(67) + b"\x00" + b"\x01" * 64
    out += b"\xff\xc2" + be16(11) + b"\x08" + be16(height) + be16(width) + b"\x01\x01\x11\x00"
    for table in (b"\x00", b"\x10"):
        out += b"\xff\xc4" + be16(20) + table + b"\x01" + bytes(15) + b"\x00"
    out += b"\xff\xda" + be16(8) + b"\x01\x01\x00\x00\x00\x00" + bytes(4)
    out += (b"\xff\xda" + be16(8) + b"\x01\x01\x00\x01\x3f\x10" + bytes(4)) * refinements
    return out + b"\xff\xd9"


def bound_seeds():
    grey = lambda w, h: (w + 1) * h  # 8-bit grey rows with their filter bytes
    return {
        "at_bound.png": zeros_png(256, 256, 8, 0, grey(256, 256)),
        "past_bound.png": zeros_png(256, 257, 8, 0, grey(256, 257)),
        "one_pixel_24mb.png": zeros_png(1, 1, 8, 0, 24 << 20),
        # a data chunk whose length claims a gigabyte the file does not hold
        "chunk_claims_1gb.png": claiming_chunk(zeros_png(16, 16, 8, 0, grey(16, 16)), 1 << 30),
        # 1-bit, its seven passes' rows: 170 bytes (120 without interlacing)
        "interlaced.png": zeros_png(9, 40, 1, 0, 170, interlace=1),
        "palette_trns.png": zeros_png(16, 16, 8, 3, grey(16, 16), palette=bytes(6), trns=b"\x00"),
        "at_bound.jpg": jpeg(256, 256),
        "past_bound.jpg": jpeg(257, 256),
        "padded_past_bound.jpg": jpeg(300, 300, b"\x00"),
        "tall.jpg": jpeg(1, 65535),
        "refinement_scans.jpg": progressive_jpeg(64, 64, 100),
    }


def write(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def signature_seeds():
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
    return seeds


def main(corpus):
    write(os.path.join(corpus, "signature"), signature_seeds())
    write(os.path.join(corpus, "image_bound"), bound_seeds())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus"))
