#!/usr/bin/env python3
"""Draws the program icon (a mint "Q" ring on a dark rounded square) at the
sizes the desktop asks for and writes icons/NN.png. Run it again only to
change the picture; the PNGs are kept in the repository."""
import math
import pathlib
import struct
import zlib

SIZES = (16, 32, 128, 256)
SAMPLES = 4  # per axis, for smooth edges

BACKGROUND = (20, 33, 31)
RING = (62, 207, 154)


def coverage(x, y):
    """Colour and opacity at a point of the unit square (0..1)."""
    # Rounded square with a corner radius of 22 %.
    r = 0.22
    dx = max(abs(x - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - r), 0.0)
    if dx * dx + dy * dy > r * r:
        return None
    d = math.hypot(x - 0.5, y - 0.47)
    on_ring = 0.205 <= d <= 0.315
    # The tail of the Q: a short stroke down and to the right.
    t = ((x - 0.58) + (y - 0.62)) / 2
    px, py = 0.58 + t, 0.62 + t
    on_tail = 0 <= t <= 0.16 and math.hypot(x - px, y - py) <= 0.055
    return RING if (on_ring or on_tail) else BACKGROUND


def draw(size):
    rows = []
    for j in range(size):
        row = bytearray([0])  # filter: none
        for i in range(size):
            acc = [0, 0, 0, 0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    c = coverage((i + (si + 0.5) / SAMPLES) / size,
                                 (j + (sj + 0.5) / SAMPLES) / size)
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3]:
                row += bytes([acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3],
                              round(255 * acc[3] / n)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    out = pathlib.Path(__file__).resolve().parent / "icons"
    out.mkdir(exist_ok=True)
    for size in SIZES:
        (out / f"{size}.png").write_bytes(png(size, draw(size)))


if __name__ == "__main__":
    main()
