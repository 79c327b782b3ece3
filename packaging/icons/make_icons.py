#!/usr/bin/env python3
"""Draws the application icon for the desktop's icon theme: one SVG and PNGs
of 16 to 256 pixels, written as hicolor/<size>/apps/zorbelfink.{svg,png}.

Standard library only, so the icon can be redrawn on any machine:
    python3 packaging/icons/make_icons.py [output folder]
It is the window icon's design (resources/make_images.py: a dark tile, a green
lamp, a white power sign) described once in a 64-unit square, written as SVG
shapes and sampled for each PNG. The small sizes get bolder strokes so that
the power sign stays readable.
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # nothing of Python left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources"))
from make_images import png_rgba  # noqa: E402  (one PNG writer for all our images)

UNITS = 64.0
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

TILE_TOP, TILE_BOTTOM = (0x1B, 0x34, 0x5C), (0x10, 0x22, 0x40)
TILE_INSET, TILE_RADIUS = 1.0, 12.0
LAMP_CENTRE, LAMP_RADIUS, LAMP_INNER = (32.0, 32.0), 21.0, 19.0
LAMP_RIM = (0x08, 0x40, 0x18)
GLOW_CENTRE, GLOW_RADIUS = (25.0, 24.0), 30.0
GLOW_LIGHT, GLOW_DARK = (0x9B, 0xF5, 0x8C), (0x1E, 0x9E, 0x3A)
SIGN = (0xFF, 0xFF, 0xFF)
RING_CENTRE, RING_RADIUS, RING_GAP_DEGREES = (32.0, 33.0), 10.75, 38.0
BAR_TOP, BAR_BOTTOM = 17.5, 32.0


def stroke_widths(pixels):
    """(ring width, bar width) in units: 3.5 and 3.8, but never under about 1.4 pixels."""
    unit = UNITS / pixels
    return max(3.5, 1.4 * unit), max(3.8, 1.5 * unit)


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---- the shapes, point by point (units) -------------------------------------

def in_tile(x, y):
    lo, hi = TILE_INSET + TILE_RADIUS, UNITS - TILE_INSET - TILE_RADIUS
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return math.hypot(x - cx, y - cy) <= TILE_RADIUS


def in_sign(x, y, ring_width, bar_width):
    d = math.hypot(x - RING_CENTRE[0], y - RING_CENTRE[1])
    angle = math.degrees(math.atan2(x - RING_CENTRE[0], RING_CENTRE[1] - y))
    ring = abs(d - RING_RADIUS) <= ring_width / 2 and abs(angle) > RING_GAP_DEGREES
    bar = abs(x - RING_CENTRE[0]) <= bar_width / 2 and BAR_TOP <= y <= BAR_BOTTOM
    return ring or bar


def colour_at(x, y, ring_width, bar_width):
    """(r, g, b, alpha) of the icon at the point (x, y), painted back to front."""
    if not in_tile(x, y):
        return (0.0, 0.0, 0.0, 0.0)
    colour = mix(TILE_TOP, TILE_BOTTOM, y / UNITS)
    d = math.hypot(x - LAMP_CENTRE[0], y - LAMP_CENTRE[1])
    if d <= LAMP_INNER:
        colour = mix(GLOW_LIGHT, GLOW_DARK, math.hypot(x - GLOW_CENTRE[0], y - GLOW_CENTRE[1]) / GLOW_RADIUS)
    elif d <= LAMP_RADIUS:
        colour = LAMP_RIM
    if in_sign(x, y, ring_width, bar_width):
        colour = SIGN
    return colour + (1.0,)


# ---- PNG: each pixel is the mean of k x k samples -----------------------------

def png_icon(pixels):
    ring_width, bar_width = stroke_widths(pixels)
    unit = UNITS / pixels
    k = 4 if pixels >= 64 else 6
    rows = []
    for py in range(pixels):
        row = []
        for px in range(pixels):
            acc = [0.0, 0.0, 0.0, 0.0]
            for j in range(k):
                for i in range(k):
                    r, g, b, a = colour_at((px + (i + 0.5) / k) * unit, (py + (j + 0.5) / k) * unit,
                                           ring_width, bar_width)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (k * k)
            rgb = [int(round(c / acc[3])) if acc[3] > 0 else 0 for c in acc[:3]]
            row.append(tuple(rgb) + (int(round(alpha * 255)),))
        rows.append(row)
    return png_rgba(rows, pixels, pixels)


# ---- SVG: the same shapes ---------------------------------------------------

def hex_colour(c):
    return "#%02x%02x%02x" % tuple(int(v) for v in c)


def svg_icon():
    ring_width, bar_width = stroke_widths(UNITS)
    cx, cy = RING_CENTRE
    gap = math.radians(RING_GAP_DEGREES)
    start = (cx + RING_RADIUS * math.sin(gap), cy - RING_RADIUS * math.cos(gap))
    end = (cx - RING_RADIUS * math.sin(gap), cy - RING_RADIUS * math.cos(gap))
    side = UNITS - 2 * TILE_INSET
    f = "%.3f"
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">',
        '  <title>Zorbelfink</title>',
        '  <defs>',
        '    <linearGradient id="tile" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="64">',
        '      <stop offset="0" stop-color="%s"/>' % hex_colour(TILE_TOP),
        '      <stop offset="1" stop-color="%s"/>' % hex_colour(TILE_BOTTOM),
        '    </linearGradient>',
        '    <radialGradient id="glow" gradientUnits="userSpaceOnUse" cx="%g" cy="%g" r="%g">'
        % (GLOW_CENTRE + (GLOW_RADIUS,)),
        '      <stop offset="0" stop-color="%s"/>' % hex_colour(GLOW_LIGHT),
        '      <stop offset="1" stop-color="%s"/>' % hex_colour(GLOW_DARK),
        '    </radialGradient>',
        '  </defs>',
        '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="url(#tile)"/>'
        % (TILE_INSET, TILE_INSET, side, side, TILE_RADIUS),
        '  <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (LAMP_CENTRE + (LAMP_RADIUS, hex_colour(LAMP_RIM))),
        '  <circle cx="%g" cy="%g" r="%g" fill="url(#glow)"/>' % (LAMP_CENTRE + (LAMP_INNER,)),
        ('  <path d="M ' + f + ' ' + f + ' A %g %g 0 1 1 ' + f + ' ' + f
         + '" fill="none" stroke="%s" stroke-width="%g"/>')
        % (start + (RING_RADIUS, RING_RADIUS) + end + (hex_colour(SIGN), ring_width)),
        '  <rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>'
        % (cx - bar_width / 2, BAR_TOP, bar_width, BAR_BOTTOM - BAR_TOP, hex_colour(SIGN)),
        '</svg>',
        '',
    ])


def icons():
    """(relative path, bytes) for every icon file."""
    files = [("hicolor/scalable/apps/zorbelfink.svg", svg_icon().encode("ascii"))]
    for n in SIZES:
        files.append(("hicolor/%dx%d/apps/zorbelfink.png" % (n, n), png_icon(n)))
    return files


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, data in icons():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
