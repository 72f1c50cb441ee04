#!/usr/bin/env python3
"""Draws the application icon and the idle tray image as PNGs.

The pictures are geometry (a rounded square, discs, rings) sampled 4 × 4
times a pixel, so the program's icons are our own and can be redrawn at will:
  tools/make_icons.py src/resources
"""
import math
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def coverage(x, y, inside):
    hits = 0
    for j in range(SAMPLES):
        for i in range(SAMPLES):
            if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def over(top, alpha, bottom):
    """Straight-alpha `top` at `alpha` over the straight-alpha RGBA `bottom`."""
    out_a = alpha + bottom[3] / 255 * (1 - alpha)
    if out_a == 0:
        return (0, 0, 0, 0)
    rgb = tuple((top[k] * alpha + bottom[k] * bottom[3] / 255 * (1 - alpha)) / out_a for k in range(3))
    return tuple(round(c) for c in rgb) + (round(out_a * 255),)


def rounded_square(size, radius):
    def inside(px, py):
        cx = min(max(px, radius), size - radius)
        cy = min(max(py, radius), size - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
    return inside


def disc(cx, cy, r):
    return lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def ring(cx, cy, outer, inner):
    return lambda px, py: inner * inner <= (px - cx) ** 2 + (py - cy) ** 2 <= outer * outer


def layered(layers):
    def pixel(x, y):
        out = (0, 0, 0, 0)
        for shape, colour in layers:
            a = coverage(x, y, shape)
            if a > 0:
                out = over(colour, a, out)
        return out
    return pixel


def app_icon(size=256):
    c = size / 2
    return layered([
        (rounded_square(size, size * 0.22), (30, 34, 48)),
        (ring(c, c, size * 0.34, size * 0.29), (248, 248, 250)),
        (disc(c, c, size * 0.21), (220, 38, 38)),
    ])


def tray_idle(size=32):
    c = size / 2
    return layered([
        (ring(c, c, 11.5, 8.5), (200, 204, 212)),
        (disc(c, c, 5.0), (200, 204, 212)),
    ])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "src/resources"
    write_png(f"{folder}/app_icon.png", 256, 256, app_icon())
    write_png(f"{folder}/tray_idle.png", 32, 32, tray_idle())


if __name__ == "__main__":
    main()
