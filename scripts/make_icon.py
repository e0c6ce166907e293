#!/usr/bin/env python3
"""Draws the Norvane logo (a white circular arrow on a blue rounded square)
and writes it as a Windows icon of eight 32-bit images, 16 to 256 px, or as
SVG with --svg. Pure Python: the build needs nothing beyond python3."""
import math
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 96, 128, 256]
BLUE_TOP = (0x1e, 0x88, 0xe5)
BLUE_BOTTOM = (0x0d, 0x47, 0xa1)
# Geometry in a 1 x 1 box.
CORNER = 0.22
RING_R, RING_W = 0.29, 0.105
GAP_START, GAP_END = math.radians(-70), math.radians(-10)  # the ring's opening
HEAD = 0.13


def rounded_square(x, y):
    dx = max(abs(x - 0.5) - (0.5 - CORNER), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - CORNER), 0.0)
    return dx * dx + dy * dy <= CORNER * CORNER and 0.0 <= x <= 1.0 and 0.0 <= y <= 1.0


def arrow_head():
    a = GAP_START
    cx, cy = 0.5 + RING_R * math.cos(a), 0.5 + RING_R * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # clockwise tangent, away from the gap
    nx, ny = math.cos(a), math.sin(a)
    return [(cx + nx * HEAD, cy + ny * HEAD), (cx - nx * HEAD, cy - ny * HEAD),
            (cx - tx * HEAD * 1.2, cy - ty * HEAD * 1.2)]


HEAD_TRI = arrow_head()


def in_triangle(x, y, tri):
    (x1, y1), (x2, y2), (x3, y3) = tri
    d1 = (x - x2) * (y1 - y2) - (x1 - x2) * (y - y2)
    d2 = (x - x3) * (y2 - y3) - (x2 - x3) * (y - y3)
    d3 = (x - x1) * (y3 - y1) - (x3 - x1) * (y - y1)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def symbol(x, y):
    r = math.hypot(x - 0.5, y - 0.5)
    if abs(r - RING_R) <= RING_W / 2:
        a = math.atan2(y - 0.5, x - 0.5)
        if not (GAP_START <= a <= GAP_END):
            return True
    return in_triangle(x, y, HEAD_TRI)


def render(size):
    n = 4 if size <= 64 else 2
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            bg = fg = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if rounded_square(x, y):
                        bg += 1
                        if symbol(x, y):
                            fg += 1
            total = n * n
            t = py / max(size - 1, 1)
            blue = [round(BLUE_TOP[i] * (1 - t) + BLUE_BOTTOM[i] * t) for i in range(3)]
            if bg == 0:
                row += bytes((0, 0, 0, 0))
                continue
            w = fg / bg
            rgb = [round(blue[i] * (1 - w) + 255 * w) for i in range(3)]
            row += bytes((rgb[0], rgb[1], rgb[2], round(255 * bg / total)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    raw = b"".join(b"\0" + r for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(b for i in range(0, len(r), 4) for b in (r[i + 2], r[i + 1], r[i], r[i + 3]))
                      for r in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def ico():
    images = []
    for size in SIZES:
        rows = render(size)
        # PNG where it is much smaller than the bitmap (Windows reads PNG
        # entries since Vista); the small sizes stay bitmaps.
        images.append((size, png(size, rows) if size >= 96 else dib(size, rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(d for _, d in images)


def svg():
    a0, a1 = GAP_END, GAP_START + 2 * math.pi
    p = lambda a: (50 + 100 * RING_R * math.cos(a), 50 + 100 * RING_R * math.sin(a))
    (x0, y0), (x1, y1) = p(a0), p(a1)
    tri = " ".join(f"{100 * x:.2f},{100 * y:.2f}" for x, y in HEAD_TRI)
    return f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#{''.join(f'{c:02x}' for c in BLUE_TOP)}"/>
    <stop offset="1" stop-color="#{''.join(f'{c:02x}' for c in BLUE_BOTTOM)}"/>
  </linearGradient></defs>
  <rect width="100" height="100" rx="{100 * CORNER:.0f}" fill="url(#g)"/>
  <path d="M{x0:.2f},{y0:.2f} A{100 * RING_R:.2f},{100 * RING_R:.2f} 0 1 1 {x1:.2f},{y1:.2f}" fill="none" stroke="#ffffff" stroke-width="{100 * RING_W:.2f}"/>
  <polygon points="{tri}" fill="#ffffff"/>
</svg>
"""


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--svg":
        open(sys.argv[2], "w").write(svg())
    elif len(sys.argv) == 2:
        open(sys.argv[1], "wb").write(ico())
    else:
        sys.exit("usage: make_icon.py OUT.ico | --svg OUT.svg")
