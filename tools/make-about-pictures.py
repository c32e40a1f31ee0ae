#!/usr/bin/env python3
"""Draws the About box's background (resources/brq_resources/AboutBox.png and
its @2x twin): a pale field with a sphere lit by a warm point light, the
program's subject in one picture. Run again after changing the drawing."""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * width * 3:(y + 1) * width * 3]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def draw(scale):
    width, height = 600 * scale, 370 * scale
    pixels = bytearray(width * height * 3)
    cx, cy, r = 100.0 * scale, 185.0 * scale, 70.0 * scale
    light = (-0.55, -0.6, 0.58)
    norm = math.sqrt(sum(c * c for c in light))
    light = tuple(c / norm for c in light)
    for y in range(height):
        t = y / height
        bg = (int(236 - 30 * t), int(241 - 24 * t), int(246 - 18 * t))
        for x in range(width):
            dx, dy = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
            d2 = dx * dx + dy * dy
            colour = bg
            if d2 < 1.0:
                nz = math.sqrt(1.0 - d2)
                lambert = max(0.0, dx * light[0] + dy * light[1] + nz * light[2])
                rim = 1.0 - min(1.0, (1.0 - math.sqrt(d2)) * r / 1.5)
                shade = 0.18 + 0.82 * lambert
                colour = (int(min(255, 80 + 175 * shade)), int(min(255, 60 + 130 * shade)),
                          int(min(255, 110 + 60 * shade)))
                colour = tuple(int(c * (1 - rim) + b * rim) for c, b in zip(colour, bg))
            # Thin line under the title area, where the version stands.
            if 96 * scale <= y < 96 * scale + scale and 200 * scale <= x < 581 * scale:
                colour = (51, 74, 90)
            i = (y * width + x) * 3
            pixels[i:i + 3] = bytes(colour)
    return width, height, pixels


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "brq_resources")
    for scale, name in ((1, "AboutBox.png"), (2, "AboutBox@2x.png")):
        w, h, px = draw(scale)
        write_png(os.path.join(out, name), w, h, px)


if __name__ == "__main__":
    main()
