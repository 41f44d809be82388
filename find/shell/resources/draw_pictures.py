#!/usr/bin/env python3
"""Draws the find tool's own pictures as PNG files beside this script.

Every picture is described once in logical pixels (a 96-dpi screen) and
rendered at scale 1 and, for the high-resolution bitmaps, at scale 2. Pure
green (0, 255, 0) is the mask colour: what is not drawn stays green.

  items.png / items_hires.png   bitmaps 103 / 114: seven item icons, 16 x 32 each
  find.png / find_hires.png     bitmaps 102 / 113: the Find button picture, 23 x 26
  dropdown.png / dropdown_hires.png  bitmaps 110 / 112: the drop-down arrow, 16 x 16
  icon.png                      the program icon, 32 x 32 (installed for the desktop)
  icon_32_4.png, icon_32_8.png, icon_16_4.png, icon_16_8.png
                                icon group 1's images: 32 x 32 and 16 x 16 at 16
                                and 256 colours (palette images, index 0 transparent)
  icon_group.bin                icon group 1: the directory of those four images

Run it again after changing a drawing: python3 draw_pictures.py
"""
import math
import os
import struct
import zlib

GREEN = (0, 255, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
PAPER = (255, 250, 205)
RED = (200, 30, 30)
BLUE = (30, 80, 190)
SKIN = (240, 190, 150)
GLASS = (190, 225, 255)


def rect(x0, y0, x1, y1, colour):
    return lambda x, y: colour if x0 <= x < x1 and y0 <= y < y1 else None


def disc(cx, cy, r, colour):
    return lambda x, y: colour if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else None


def ring(cx, cy, r, width, colour):
    def shape(x, y):
        d = math.hypot(x - cx, y - cy)
        return colour if r - width <= d <= r else None
    return shape


def line(ax, ay, bx, by, width, colour):
    def shape(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return colour if math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2 else None
    return shape


def triangle(points, colour):
    (ax, ay), (bx, by), (cx, cy) = points
    def side(px, py, qx, qy, x, y):
        return (qx - px) * (y - py) - (qy - py) * (x - px)
    def shape(x, y):
        s = [side(ax, ay, bx, by, x, y), side(bx, by, cx, cy, x, y), side(cx, cy, ax, ay, x, y)]
        return colour if all(v >= 0 for v in s) or all(v <= 0 for v in s) else None
    return shape


def page(colour):
    return [rect(2, 1, 14, 15, BLACK), rect(3, 2, 13, 14, colour)]


def text_lines(top):
    return [rect(5, y, 11, y + 1, GREY) for y in range(top, 13, 2)]


def calendar(bar_colour, all_day):
    shapes = [rect(1, 2, 15, 15, BLACK), rect(2, 3, 14, 14, WHITE), rect(2, 3, 14, 6, bar_colour)]
    if all_day:
        shapes.append(rect(3, 8, 13, 11, BLUE))
    else:
        shapes += [rect(x, y, x + 2, y + 2, GREY) for y in (7, 10) for x in (3, 6, 9, 12) if x < 13]
    return shapes


def clock(colour):
    return [disc(11, 11, 4.5, WHITE), ring(11, 11, 4.5, 1.2, colour), line(11, 11, 11, 8, 1, colour),
            line(11, 11, 13, 11, 1, colour)]


ITEM_ICONS = [
    page(PAPER) + text_lines(4) + clock(RED),        # 0 alarm note
    calendar(RED, all_day=False),                    # 1 appointment
    [disc(8, 5, 3.2, SKIN), ring(8, 5, 3.2, 1, BLACK), triangle([(2, 15), (14, 15), (8, 8)], BLUE)],  # 2 contact
    # A task is a to-do line with an empty box beside it: a tick would show
    # every task, open ones too, as done.
    [rect(2, 2, 14, 14, BLACK), rect(3, 3, 13, 13, WHITE), rect(4, 6, 9, 11, BLUE), rect(5, 7, 8, 10, WHITE),
     rect(10, 7, 12, 8, GREY), rect(10, 9, 12, 10, GREY)],  # 3 task
    calendar(RED, all_day=True),                     # 4 all-day appointment
    page(PAPER) + text_lines(4) + clock(GREY),       # 5 alarm note without id
    page(PAPER) + text_lines(4),                     # 6 note
]

FIND_PICTURE = [disc(10, 10, 7, GLASS), ring(10, 10, 7, 2, BLACK), line(15, 15, 21, 22, 3.5, BLACK)]
DROP_DOWN = [triangle([(3, 6), (13, 6), (8, 11)], BLACK)]
PROGRAM_ICON = [rect(4, 2, 24, 28, BLACK), rect(5, 3, 23, 27, PAPER)] + \
    [rect(8, y, 20, y + 1, GREY) for y in range(6, 24, 3)] + \
    [disc(19, 18, 7, GLASS), ring(19, 18, 7, 2, BLACK), line(24, 23, 30, 30, 3.5, BLACK)]


def render(images, cell_width, cell_height, scale):
    """A strip of images side by side, each cell_width x cell_height logical pixels."""
    cell = int(cell_width * scale)
    width, height = cell * len(images), int(cell_height * scale)
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            index = px // cell
            x = (px - index * cell_width * scale + 0.5) / scale
            y = (py + 0.5) / scale
            colour = GREEN
            for shape in images[index]:
                colour = shape(x, y) or colour
            row += bytes(colour)
        rows.append(row)
    return width, height, rows


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(name, picture):
    width, height, rows = picture
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    save(name, data)


def save(name, data):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as out:
        out.write(data)


# The 16-colour palette: the platform's standard sixteen colours with pure green
# (the mask colour) replaced by the transparent entry 0.
SIXTEEN_COLOURS = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
                   (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (255, 255, 0),
                   (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def nearest(colour, palette):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def palette_png(picture, bits):
    """A palette PNG of 4 or 8 bits per pixel; green becomes the transparent entry 0."""
    width, height, rows = picture
    pixels = [[tuple(row[i:i + 3]) for i in range(0, len(row), 3)] for row in rows]
    if bits == 4:
        palette = SIXTEEN_COLOURS
    else:
        palette = sorted({p for line in pixels for p in line if p != GREEN})
        assert len(palette) <= 255
    def index(p):
        return 0 if p == GREEN else 1 + (palette.index(p) if bits == 8 else nearest(p, palette))
    raw = bytearray()
    for line in pixels:
        raw.append(0)
        indices = [index(p) for p in line]
        if bits == 4:
            indices += [0] * (len(indices) % 2)
            raw += bytes(a << 4 | b for a, b in zip(indices[0::2], indices[1::2]))
        else:
            raw += bytes(indices)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bits, 3, 0, 0, 0)) + \
        chunk(b"PLTE", bytes(GREEN) + b"".join(bytes(c) for c in palette)) + chunk(b"tRNS", b"\x00") + \
        chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


# Icon group 1: (size, bits per pixel, icon image id), the platform's group
# directory layout (a 6-byte header, then one 14-byte entry per image).
ICON_IMAGES = [(32, 4, 1), (32, 8, 2), (16, 4, 3), (16, 8, 4)]


def write_icon_group():
    entries = b""
    for size, bits, image_id in ICON_IMAGES:
        data = palette_png(render([PROGRAM_ICON], 32, 32, size / 32), bits)
        save("icon_%d_%d.png" % (size, bits), data)
        entries += struct.pack("<BBBBHHIH", size, size, 16 if bits == 4 else 0, 0, 1, bits, len(data), image_id)
    save("icon_group.bin", struct.pack("<HHH", 0, 1, len(ICON_IMAGES)) + entries)


if __name__ == "__main__":
    write_png("items.png", render(ITEM_ICONS, 16, 32, 1))
    write_png("items_hires.png", render(ITEM_ICONS, 16, 32, 2))
    write_png("find.png", render([FIND_PICTURE], 23, 26, 1))
    write_png("find_hires.png", render([FIND_PICTURE], 23, 26, 2))
    write_png("dropdown.png", render([DROP_DOWN], 16, 16, 1))
    write_png("dropdown_hires.png", render([DROP_DOWN], 16, 16, 2))
    write_png("icon.png", render([PROGRAM_ICON], 32, 32, 1))
    write_icon_group()
