#!/usr/bin/env python3
"""Draws the desk's knob bitmaps and the two icons as PNG files.

Run from anywhere: python3 res/make_bitmaps.py. The images are committed, so
the build does not need to run this; run it again after changing a look.
Only the standard library is used (zlib for the PNG stream).
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BITMAPS = os.path.join(HERE, "bitmaps")
ICONS = os.path.join(HERE, "icons")


def write_png(path, pixels):
    h = len(pixels)
    w = len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def canvas(w, h, colour):
    r, g, b = colour
    return [[(r, g, b, 255) for _ in range(w)] for _ in range(h)]


def fill(px, x0, y0, x1, y1, colour):
    r, g, b = colour
    for y in range(max(0, y0), min(len(px), y1)):
        for x in range(max(0, x0), min(len(px[0]), x1)):
            px[y][x] = (r, g, b, 255)


def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c)


def bevel(px, light, dark):
    """One-pixel raised edge: light top and left, dark bottom and right."""
    h = len(px)
    w = len(px[0])
    fill(px, 0, 0, w, 1, light)
    fill(px, 0, 0, 1, h, light)
    fill(px, 0, h - 1, w, h, dark)
    fill(px, w - 1, 0, w, h, dark)


def small_knob(body, line):
    """28 x 16 row-fader knob: a body with a centre line across it."""
    px = canvas(28, 16, body)
    bevel(px, shade(body, 1.6) if sum(body) < 300 else shade(body, 1.15), shade(body, 0.55))
    fill(px, 1, 7, 27, 9, line)
    return px


def lever_knob(body, stripe, band, accents=None):
    """40 x 48 lever knob: ribs above and below a centre band."""
    px = canvas(40, 48, body)
    for y in range(4, 20, 4):
        fill(px, 2, y, 38, y + 2, stripe)
    for y in range(30, 46, 4):
        fill(px, 2, y, 38, y + 2, stripe)
    fill(px, 1, 22, 39, 26, band)
    if accents:
        fill(px, 2, 2, 6, 46, accents)
        fill(px, 34, 2, 38, 46, accents)
    bevel(px, shade(body, 1.25), shade(body, 0.5))
    return px


def framed(inner, frame):
    """42 x 52: the 40 x 48 knob inside a frame (1 pixel left and right, 2 above and below)."""
    px = canvas(42, 52, frame)
    for y in range(48):
        for x in range(40):
            px[y + 2][x + 1] = inner[y][x]
    return px


def icon_desk():
    """The program: three fader slots with knobs at different heights."""
    px = canvas(32, 32, (40, 40, 40))
    bevel(px, (110, 110, 110), (10, 10, 10))
    for i, top in enumerate((18, 8, 13)):
        x = 6 + i * 9
        fill(px, x + 2, 4, x + 4, 28, (0, 0, 0))
        fill(px, x, top, x + 6, top + 5, (0, 200, 0) if i != 1 else (255, 0, 0))
        fill(px, x, top + 2, x + 6, top + 3, (230, 230, 230))
    return px


def icon_show():
    """A show file: a sheet with a folded corner and a row of level bars."""
    px = [[(0, 0, 0, 0) for _ in range(32)] for _ in range(32)]
    fill(px, 5, 2, 27, 30, (250, 250, 250))
    for x in range(5, 27):
        px[2][x] = px[29][x] = (90, 90, 90, 255)
    for y in range(2, 30):
        px[y][5] = px[y][26] = (90, 90, 90, 255)
    for i in range(6):
        for j in range(6 - i):
            px[2 + j][26 - i] = (0, 0, 0, 0)
    for i, h in enumerate((8, 14, 5, 11, 16)):
        fill(px, 8 + i * 3, 26 - h, 10 + i * 3, 26, (255, 0, 0) if i == 4 else (0, 170, 0))
    return px


def main():
    os.makedirs(BITMAPS, exist_ok=True)
    os.makedirs(ICONS, exist_ok=True)
    grey = (191, 191, 191)
    knobs = {
        132: small_knob((24, 24, 24), (220, 220, 220)),
        3: small_knob((0, 96, 40), (200, 255, 200)),
        142: small_knob((200, 200, 200), (32, 32, 32)),
        143: small_knob((150, 176, 150), (24, 40, 24)),
    }
    red = lever_knob((200, 24, 24), (130, 10, 10), (255, 200, 200))
    teal = lever_knob((0, 140, 140), (0, 100, 100), (200, 255, 255), accents=(220, 30, 30))
    light = lever_knob((210, 210, 210), (140, 140, 140), (40, 40, 40))
    green = lever_knob((160, 230, 160), (120, 200, 120), (30, 70, 30))
    knobs.update({
        134: red,
        137: teal,
        138: light,
        141: green,
        135: framed(red, grey),
        136: framed(teal, (0, 160, 0)),
        139: framed(light, grey),
        140: framed(green, (0, 255, 0)),
    })
    for nid, px in knobs.items():
        write_png(os.path.join(BITMAPS, "%d.png" % nid), px)
    write_png(os.path.join(ICONS, "128.png"), icon_desk())
    write_png(os.path.join(ICONS, "129.png"), icon_show())


if __name__ == "__main__":
    main()
