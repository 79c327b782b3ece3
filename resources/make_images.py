#!/usr/bin/env python3
"""Draws the eleven 16x16 window images and the program icon as PNG files.

Standard library only (zlib + struct), so the artwork can be redrawn on any
machine: python3 resources/make_images.py [output folder]
The LEDs and the 16-colour icons are written as 4-bit palette images with the
classic 16-colour palette (fuchsia stands for transparent); the flags are
32-bit with alpha and the shortcut icon 24-bit, as their roles ask.

Screens at 2x and 4x scale get drawings of their own, 32x32 in x2/ and 64x64
in x4/ (32-bit with alpha): the same pictures described as shapes in the
16x16 grid and sampled at the finer size, with outlines kept thin, so that
they stay sharp instead of showing enlarged pixels. Every picture carries an
outline or a ground of its own, so it reads on light and dark buttons alike.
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
#
# Each lamp carries a black mark as well as its colour, so that its state
# reads without telling hues apart: a tick (green), a cross (red), an
# exclamation mark (yellow), a dot (cyan) and nothing (white, not used). The
# marks are shapes in the 16x16 grid, shared by every size.

def _segment(px, py, a, b, half):
    """Whether a point lies within `half` of the line segment a-b."""
    (ax, ay), (bx, by) = a, b
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy) <= half


def _tick(px, py):
    return (_segment(px, py, (4.7, 8.3), (7.0, 10.6), 1.0)
            or _segment(px, py, (7.0, 10.6), (11.4, 5.4), 1.0))


def _cross(px, py):
    return (_segment(px, py, (5.3, 5.3), (10.7, 10.7), 1.0)
            or _segment(px, py, (10.7, 5.3), (5.3, 10.7), 1.0))


def _exclamation(px, py):
    return _segment(px, py, (8.0, 4.4), (8.0, 8.4), 1.0) or math.hypot(px - 8.0, py - 11.3) <= 1.2


def _dot(px, py):
    return math.hypot(px - 8.0, py - 8.0) <= 2.3


def _no_mark(px, py):
    return False


LED_MARKS = {9: _cross, 10: _tick, 15: _no_mark, 11: _exclamation, 14: _dot}


def led(main, shade, highlight):
    """A round lamp: black rim, a darker crescent at the lower right, a glint,
    and the mark of its colour."""
    grid = [[TRANSPARENT] * SIZE for _ in range(SIZE)]
    centre = 8.0
    mark = LED_MARKS[main]
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - centre, y + 0.5 - centre
            d = math.hypot(dx, dy)
            if d > 7.9:
                continue
            if d > 6.6:
                grid[y][x] = 0
            elif coverage(mark, x, y) >= 0.5:
                grid[y][x] = 0
            elif (dx + dy) / math.sqrt(2) > 2.6 and d > 3.8:
                grid[y][x] = shade
            elif math.hypot(x + 0.5 - 5.6, y + 0.5 - 5.4) < 1.7 and main == 15:
                # The glint would blur a mark; only the empty lamp keeps it.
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


# Mid grey: the pole must show on light and on dark buttons.
POLE = (0x86, 0x86, 0x86)
BADGE_RED, BADGE_RIM = (0xD3, 0x1F, 0x1F), (0xFF, 0xFF, 0xFF)
BADGE_CENTRE, BADGE_RADIUS, BADGE_RIM_WIDTH = (11.9, 11.9), 4.1, 0.9


def _badge(px, py):
    """The remove mark: a red disc with a white rim and a white bar, or None."""
    d = math.hypot(px - BADGE_CENTRE[0], py - BADGE_CENTRE[1])
    if d > BADGE_RADIUS:
        return None
    if d > BADGE_RADIUS - BADGE_RIM_WIDTH:
        return BADGE_RIM
    if abs(py - BADGE_CENTRE[1]) <= 0.8 and abs(px - BADGE_CENTRE[0]) <= 2.1:
        return BADGE_RIM
    return BADGE_RED


def flag(remove):
    """The waving flag; with `remove` in full colour too, under a remove mark,
    so that the button reads as an action and not as a disabled one."""
    pole = POLE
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
            if remove:
                hits = [_badge(x + (i + 0.5) / 4, y + (j + 0.5) / 4)
                        for j in range(4) for i in range(4)]
                inside = [h for h in hits if h is not None]
                if inside:
                    badge = tuple(sum(h[c] for h in inside) / len(inside) for c in range(3))
                    cover = len(inside) / 16
                    colour = mix(colour, badge, cover / max(cover + alpha * (1 - cover), 1e-9))
                    alpha = cover + alpha * (1 - cover)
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

def in_arrow(px, py):
    """The launcher arrow, in 16-pixel units, for every scale."""
    # A quarter ring rising from the lower left, bending to the right...
    d = math.hypot(px - 12.0, py - 14.5)
    if px <= 11.5 and py <= 14.5 and 5.2 <= d <= 8.3:
        return True
    # ...and a head pointing right at its upper end.
    if 10.5 <= px <= 15.0:
        return abs(py - 7.75) <= (15.0 - px) * 0.95
    return False


def shortcut_icon():
    face, rim, ink = (0xF4, 0xF4, 0xF0), (0x90, 0x90, 0x90), (0x40, 0x40, 0x40)

    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            base = rim if x in (0, 15) or y in (0, 15) else face
            row.append(mix(base, ink, coverage(in_arrow, x, y)))
        pixels.append(row)
    return pixels


# ---- scalable drawings for 2x and 4x screens (32-bit with alpha) ------------
#
# A picture is a function from a point of the 16x16 grid to a colour with
# alpha (None: transparent), painted in layers; `line` is the width of its
# outlines in grid units, chosen per size so that an outline stays one to two
# screen pixels wide instead of growing with the picture.

def render(n, paint, samples=4):
    """n x n RGBA pixels of `paint`, each the average of samples^2 points."""
    unit = 16.0 / n
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            acc, hits = [0.0, 0.0, 0.0], 0.0
            for j in range(samples):
                for i in range(samples):
                    c = paint((x + (i + 0.5) / samples) * unit, (y + (j + 0.5) / samples) * unit)
                    if c is None:
                        continue
                    a = c[3] if len(c) > 3 else 1.0
                    for k in range(3):
                        acc[k] += c[k] * a
                    hits += a
            alpha = hits / (samples * samples)
            colour = tuple(int(round(acc[k] / hits)) for k in range(3)) if hits else (0, 0, 0)
            row.append(colour + (int(round(alpha * 255)),))
        rows.append(row)
    return rows


def line_width(n):
    return {32: 0.75, 64: 0.5}[n]


def near(inside, px, py, reach):
    """Whether a point lies within `reach` of the shape `inside` (12 probes)."""
    for k in range(12):
        angle = k * math.pi / 6
        if inside(px + reach * math.cos(angle), py + reach * math.sin(angle)):
            return True
    return False


def outlined(inside, fill, ink, line):
    """A shape filled with `fill` and ringed outside by `ink`."""
    def paint(px, py):
        if inside(px, py):
            return fill
        if near(inside, px, py, line) or near(inside, px, py, line / 2):
            return ink
        return None
    return paint


def layers(*paints):
    """The topmost colour of several pictures, first on top."""
    def paint(px, py):
        for p in paints:
            c = p(px, py)
            if c is not None:
                return c
        return None
    return paint


def scaled_led(main, shade, highlight):
    c = [PALETTE[i] for i in (main, shade, highlight)]
    mark = LED_MARKS[main]

    def draw(n):
        rim = 7.9 - {32: 1.0, 64: 0.8}[n]

        def paint(px, py):
            dx, dy = px - 8.0, py - 8.0
            d = math.hypot(dx, dy)
            if d > 7.9:
                return None
            if d > rim or mark(px, py):
                return PALETTE[0]
            if math.hypot(px - 5.6, py - 5.4) < 1.7 and main == 15:
                return c[2]
            # The lower right darkens smoothly towards the rim.
            t = max(0.0, min(1.0, ((dx + dy) / math.sqrt(2) - 1.2) / 3.5)) * min(1.0, d / 4.0)
            return mix(c[0], c[1], t)
        return paint
    return draw


def scaled_flag(remove):
    def draw(n):
        line = line_width(n)
        pane_dark = [mix(col, (0, 0, 0), 0.35) for col in FLAG_COLOURS]

        def cloth(px, py):
            q = _flag_quarter(px, py)
            if q < 0:
                return None
            edge = any(_flag_quarter(px + line * math.cos(a), py + line * math.sin(a)) < 0
                       for a in (0, math.pi / 2, math.pi, 3 * math.pi / 2))
            return pane_dark[q] if edge else FLAG_COLOURS[q]

        pole = outlined(lambda px, py: 2.0 <= px <= 3.2 and 0.9 <= py <= 15.3,
                        mix(POLE, (0xFF, 0xFF, 0xFF), 0.35), (0x3A, 0x3A, 0x3A), line)
        mark = _badge if remove else (lambda px, py: None)
        return layers(mark, cloth, pole)
    return draw


def scaled_copy(n):
    line = line_width(n)
    navy, white, ink = PALETTE[4], PALETTE[15], PALETTE[0]

    def document(x0, y0, x1, y1, text_rows, text_ends):
        def paint(px, py):
            if not (x0 <= px <= x1 and y0 <= py <= y1):
                return None
            if px < x0 + 2 * line or px > x1 - 2 * line or py < y0 + 2 * line or py > y1 - 2 * line:
                return navy
            for row, end in zip(text_rows, text_ends):
                if abs(py - row) <= 0.45 and x0 + 2.0 <= px <= end:
                    return ink
            return white
        return paint

    back = document(0.3, 0.3, 9.4, 10.6, (2.6, 4.6, 6.6, 8.6), (7.2, 7.2, 5.5, 5.5))
    front = document(6.3, 5.3, 15.7, 15.7, (7.6, 9.6, 11.6, 13.6), (13.6, 13.6, 13.6, 11.5))
    return layers(front, back)


def scaled_help(n):
    line = line_width(n)
    cx, cy, r, half = 8.0, 5.4, 3.3, 1.25
    start, end = math.radians(-40), math.radians(180)
    tail = (cx + r * math.cos(start), cy - r * math.sin(start))
    knee = (8.0, 9.6)
    foot = (8.0, 10.9)

    def segment(px, py, a, b):
        ax, ay = a
        bx, by = b
        t = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)
        t = max(0.0, min(1.0, t))
        return math.hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay)))

    def hook(px, py):
        t = math.atan2(-(py - cy), px - cx)
        if start <= t <= end:
            d = abs(math.hypot(px - cx, py - cy) - r)
        else:
            d = min(math.hypot(px - cx + r, py - cy), math.hypot(px - tail[0], py - tail[1]))
        return min(d, segment(px, py, tail, knee), segment(px, py, knee, foot))

    def paint(px, py):
        d = min(hook(px, py) - half, math.hypot(px - 8.0, py - 13.9) - 1.35)
        if d <= 0:
            return PALETTE[11]
        if d <= line:
            return PALETTE[0]
        return None
    return paint


def scaled_exit(n):
    line = line_width(n)

    def door(px, py):
        if not (8.2 <= px <= 15.6 and 0.6 <= py <= 15.6):
            return None
        if px < 8.2 + 1.5 * line or px > 15.6 - 1.5 * line or py < 0.6 + 1.5 * line \
                or py > 15.6 - 1.5 * line:
            return PALETTE[0]
        return PALETTE[7] if px > 13.0 else PALETTE[8]

    def arrow(px, py):
        shaft = 1.2 <= px <= 7.0 and 7.1 <= py <= 9.9
        head = 6.0 <= px <= 11.2 and abs(py - 8.5) <= (11.2 - px) * 0.9
        return shaft or head

    return layers(outlined(arrow, PALETTE[14], PALETTE[0], line), door)


def scaled_shortcut(n):
    line = line_width(n)
    face, rim, ink = (0xF4, 0xF4, 0xF0), (0x90, 0x90, 0x90), (0x40, 0x40, 0x40)

    def paint(px, py):
        if in_arrow(px, py):
            return ink
        if px < 1.5 * line or px > 16 - 1.5 * line or py < 1.5 * line or py > 16 - 1.5 * line:
            return rim
        return face
    return paint


def large_images():
    """(file name, drawing for a size n) for images 0 to 10 in their order."""
    return [
        ("led_red.png", scaled_led(9, 1, 15)),
        ("led_green.png", scaled_led(10, 2, 15)),
        ("led_white.png", scaled_led(15, 7, 15)),
        ("led_yellow.png", scaled_led(11, 3, 15)),
        ("led_cyan.png", scaled_led(14, 6, 15)),
        ("autorun_add.png", scaled_flag(False)),
        ("autorun_remove.png", scaled_flag(True)),
        ("copy.png", scaled_copy),
        ("help.png", scaled_help),
        ("exit.png", scaled_exit),
        ("shortcut.png", scaled_shortcut),
    ]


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
    for folder, n in (("x2", 32), ("x4", 64)):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        for name, draw in large_images():
            with open(os.path.join(out, folder, name), "wb") as f:
                f.write(png_rgba(render(n, draw(n)), n, n))
    with open(os.path.join(sys.argv[1] if len(sys.argv) > 1 else top, "zorbelfink.png"), "wb") as f:
        f.write(program_icon())


if __name__ == "__main__":
    main()
