#!/usr/bin/env python3
"""Draws the eleven 16x16 window images and the program icon as PNG files.

Standard library only (zlib + struct), so the artwork can be redrawn on any
machine: python3 resources/make_images.py [output folder]
The LEDs and the 16-colour icons are written as 4-bit palette images with the
classic 16-colour palette (fuchsia stands for transparent); the flags are
32-bit with alpha and the shortcut icon 24-bit, as their roles ask.
"""
import math
import os
import struct
import sys
import zlib

PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
TRANSPARENT = 13
# One letter per palette entry for the hand-drawn pictures; "." is transparent.
LETTERS = {
    "k": 0, "m": 1, "g": 2, "o": 3, "n": 4, "p": 5, "t": 6, "s": 7,
    "a": 8, "r": 9, "l": 10, "y": 11, "b": 12, ".": 13, "c": 14, "w": 15,
}
SIZE = 16


# ---- PNG writing ----------------------------------------------------------

def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _png(width, height, colour_type, depth, raw_rows, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in raw_rows)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + extra
            + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b""))


def png_palette16(indices):
    """indices: SIZE rows of SIZE palette indices -> 4-bit palette PNG."""
    rows = []
    for row in indices:
        packed = bytearray()
        for i in range(0, len(row), 2):
            packed.append((row[i] << 4) | row[i + 1])
        rows.append(bytes(packed))
    plte = _chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    trns = _chunk(b"tRNS", bytes(0 if i == TRANSPARENT else 255 for i in range(16)))
    return _png(SIZE, SIZE, 3, 4, rows, plte + trns)


def png_rgba(pixels, width=SIZE, height=SIZE):
    rows = [bytes(v for px in row for v in px) for row in pixels]
    return _png(width, height, 6, 8, rows)


def png_rgb(pixels):
    rows = [bytes(v for px in row for v in px) for row in pixels]
    return _png(SIZE, SIZE, 2, 8, rows)


# ---- drawing helpers --------------------------------------------------------

def from_letters(picture):
    assert len(picture) == SIZE and all(len(r) == SIZE for r in picture), picture
    return [[LETTERS[ch] for ch in row] for row in picture]


def coverage(inside, x, y, steps=4):
    """Fraction of the pixel (x, y) whose sample points lie inside the shape."""
    hits = 0
    for j in range(steps):
        for i in range(steps):
            if inside(x + (i + 0.5) / steps, y + (j + 0.5) / steps):
                hits += 1
    return hits / (steps * steps)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


# ---- the LEDs (16 colours) --------------------------------------------------

def led(main, shade, highlight):
    """A round lamp: black rim, a darker crescent at the lower right, a glint."""
    grid = [[TRANSPARENT] * SIZE for _ in range(SIZE)]
    centre = 8.0
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - centre, y + 0.5 - centre
            d = math.hypot(dx, dy)
            if d > 7.9:
                continue
            if d > 6.6:
                grid[y][x] = 0
            elif (dx + dy) / math.sqrt(2) > 2.6 and d > 3.8:
                grid[y][x] = shade
            elif math.hypot(x + 0.5 - 5.6, y + 0.5 - 5.4) < 1.7:
                grid[y][x] = highlight
            else:
                grid[y][x] = main
    return grid


# ---- the flags (32-bit with alpha) ------------------------------------------

FLAG_COLOURS = [(0xE5, 0x39, 0x35), (0x43, 0xA0, 0x47), (0x1E, 0x6F, 0xE5), (0xFB, 0x8C, 0x00)]


def _wave(x):
    return 1.1 * math.sin((x - 4.0) / 11.0 * 2.0 * math.pi)


def _flag_quarter(px, py):
    """0..3 for the four panes of the waving flag, -1 outside it."""
    if px < 4.0 or px > 15.2:
        return -1
    top = 2.0 + _wave(px)
    bottom = top + 9.0
    middle = top + 4.75
    if py < top or py > bottom:
        return -1
    return (0 if px < 10.0 else 1) + (0 if py < middle else 2)


def flag(greyed):
    pole = (0x50, 0x50, 0x50)
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            colour, alpha = (0, 0, 0), 0.0
            pole_cov = coverage(lambda px, py: 1.9 <= px <= 3.3 and 0.5 <= py <= 15.5, x, y)
            if pole_cov > 0:
                colour, alpha = pole, pole_cov
            sums = [0.0] * 4
            for j in range(4):
                for i in range(4):
                    q = _flag_quarter(x + (i + 0.5) / 4, y + (j + 0.5) / 4)
                    if q >= 0:
                        sums[q] += 1 / 16
            pane = sum(sums)
            if pane > 0:
                blend = tuple(sum(FLAG_COLOURS[q][c] * sums[q] for q in range(4)) / pane
                              for c in range(3))
                colour = mix(colour, blend, pane / max(pane + alpha * (1 - pane), 1e-9))
                alpha = pane + alpha * (1 - pane)
            if greyed:
                lum = 0.299 * colour[0] + 0.587 * colour[1] + 0.114 * colour[2]
                grey = int(round(110 + lum * 0.45))
                colour, alpha = (grey, grey, grey), alpha * 0.85
            row.append(tuple(int(v) for v in colour) + (int(round(alpha * 255)),))
        pixels.append(row)
    return pixels


# ---- hand-drawn 16-colour icons ---------------------------------------------

COPY = [
    "nnnnnnnnn.......",
    "nwwwwwwwn.......",
    "nwkkkkkwn.......",
    "nwwwwwwwn.......",
    "nwkkkkkwn.......",
    "nwwwwwnnnnnnnnnn",
    "nwkkkknwwwwwwwwn",
    "nwwwwwnwkkkkkkwn",
    "nwkkkknwwwwwwwwn",
    "nwwwwwnwkkkkkkwn",
    "nnnnnnnwwwwwwwwn",
    "......nwkkkkkkwn",
    "......nwwwwwwwwn",
    "......nwkkkkwwwn",
    "......nwwwwwwwwn",
    "......nnnnnnnnnn",
]

HELP = [
    ".....kkkkkk.....",
    "...kkyyyyyykk...",
    "..kyyyyyyyyyyk..",
    "..kyyykkkkyyyk..",
    "..kkkk...kyyyk..",
    ".........kyyyk..",
    "........kyyyk...",
    ".......kyyyk....",
    "......kyyyk.....",
    "......kyyk......",
    "......kyyk......",
    "......kkkk......",
    "......kkkk......",
    "......kyyk......",
    "......kyyk......",
    "......kkkk......",
]


def exit_icon():
    """A grey door with a cyan arrow pointing into it."""
    grid = [[TRANSPARENT] * SIZE for _ in range(SIZE)]
    for y in range(1, 16):
        for x in range(8, 15):
            edge = x in (8, 14) or y in (1, 15)
            grid[y][x] = 0 if edge else (7 if x == 13 else 8)
    grid[8][10] = 0  # the door knob sits under the arrow's tip otherwise
    arrow = set()
    for y in range(7, 10):
        for x in range(1, 7):
            arrow.add((x, y))
    for y in range(4, 13):
        for x in range(6, 7 + 4 - abs(y - 8)):
            arrow.add((x, y))
    for (x, y) in arrow:
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                n = (x + dx, y + dy)
                if n not in arrow and 0 <= n[0] < SIZE and 0 <= n[1] < SIZE:
                    grid[n[1]][n[0]] = 0
    for (x, y) in arrow:
        grid[y][x] = 14
    return grid


# ---- the shortcut icon (24-bit) ---------------------------------------------

def shortcut_icon():
    face, rim, ink = (0xF4, 0xF4, 0xF0), (0x90, 0x90, 0x90), (0x40, 0x40, 0x40)

    def in_arrow(px, py):
        # A quarter ring rising from the lower left, bending to the right...
        d = math.hypot(px - 12.0, py - 14.5)
        if px <= 11.5 and py <= 14.5 and 5.2 <= d <= 8.3:
            return True
        # ...and a head pointing right at its upper end.
        if 10.5 <= px <= 15.0:
            return abs(py - 7.75) <= (15.0 - px) * 0.95
        return False

    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            base = rim if x in (0, 15) or y in (0, 15) else face
            row.append(mix(base, ink, coverage(in_arrow, x, y)))
        pixels.append(row)
    return pixels


# ---- the program icon (64x64, 32-bit) ---------------------------------------

def program_icon():
    n = 64
    pixels = []
    for y in range(n):
        row = []
        for x in range(n):
            def in_tile(px, py):
                r = 12.0
                cx = min(max(px, r + 1), n - 1 - r)
                cy = min(max(py, r + 1), n - 1 - r)
                return math.hypot(px - cx, py - cy) <= r

            def in_lamp(px, py):
                return math.hypot(px - 32, py - 32) <= 21

            def in_power(px, py):
                d = math.hypot(px - 32, py - 33)
                angle = math.degrees(math.atan2(px - 32, -(py - 33)))
                ring = 9.0 <= d <= 12.5 and abs(angle) > 38
                bar = abs(px - 32) <= 1.9 and 17.5 <= py <= 32
                return ring or bar

            tile = coverage(in_tile, x, y)
            colour = mix((0x1B, 0x34, 0x5C), (0x10, 0x22, 0x40), y / n)
            lamp = coverage(in_lamp, x, y)
            if lamp > 0:
                glow = max(0.0, 1 - math.hypot(x - 25, y - 24) / 30)
                green = mix((0x1E, 0x9E, 0x3A), (0x9B, 0xF5, 0x8C), glow)
                rim = math.hypot(x + 0.5 - 32, y + 0.5 - 32) > 19
                colour = mix(colour, (0x08, 0x40, 0x18) if rim else green, lamp)
            power = coverage(in_power, x, y)
            colour = mix(colour, (0xFF, 0xFF, 0xFF), power)
            row.append(colour + (int(round(tile * 255)),))
        pixels.append(row)
    return png_rgba(pixels, n, n)


def images():
    """(file name, PNG bytes) for images 0 to 10 in their order."""
    return [
        ("led_red.png", png_palette16(led(9, 1, 15))),
        ("led_green.png", png_palette16(led(10, 2, 15))),
        ("led_white.png", png_palette16(led(15, 7, 15))),
        ("led_yellow.png", png_palette16(led(11, 3, 15))),
        ("led_cyan.png", png_palette16(led(14, 6, 15))),
        ("autorun_add.png", png_rgba(flag(False))),
        ("autorun_remove.png", png_rgba(flag(True))),
        ("copy.png", png_palette16(from_letters(COPY))),
        ("help.png", png_palette16(from_letters(HELP))),
        ("exit.png", png_palette16(exit_icon())),
        ("shortcut.png", png_rgb(shortcut_icon())),
    ]


def main():
    top = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "images")
    os.makedirs(out, exist_ok=True)
    for name, data in images():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    with open(os.path.join(sys.argv[1] if len(sys.argv) > 1 else top, "zorbelfink.png"), "wb") as f:
        f.write(program_icon())


if __name__ == "__main__":
    main()
