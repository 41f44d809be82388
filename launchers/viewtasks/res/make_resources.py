#!/usr/bin/env python3
"""Writes the launcher's resource files: accelerator table 106 and icon group 105
with its four images (32 x 32 and 16 x 16 pixels at 16 and at 256 colours).

Run from this folder; the files it writes are kept in the repository."""
import struct

# Accelerator table: flags, key, command, padding (16 bits each); the last
# entry's flags carry 0x80. One entry: the letter Q, command 1, virtual key and
# no inversion.
FVIRTKEY, FNOINVERT, LAST = 0x01, 0x02, 0x80
with open("accelerators_106.bin", "wb") as out:
    out.write(struct.pack("<HHHH", FVIRTKEY | FNOINVERT | LAST, 0x51, 1, 0))

# A tick on white: the launcher opens the task list.
def pixel_on(x, y, size):
    u, v = x * 16 // size, y * 16 // size
    return (u in range(3, 13) and v in (2, 13)) or (v in range(2, 14) and u in (3, 12)) or (u - 5 == 11 - v and 5 <= u <= 11) or (u - 4 == v - 7 and 4 <= u <= 6)

def icon_image(size, bits):
    colours = 1 << bits
    palette = [(255, 255, 255), (0, 0, 128)] + [(0, 0, 0)] * (colours - 2)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, colours, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    row_bytes = ((size * bits + 31) // 32) * 4
    xor = b""
    for y in reversed(range(size)):
        row = bytearray(row_bytes)
        for x in range(size):
            index = 1 if pixel_on(x, y, size) else 0
            if bits == 8:
                row[x] = index
            else:
                row[x // 2] |= index << (4 if x % 2 == 0 else 0)
        xor += bytes(row)
    and_row = ((size + 31) // 32) * 4
    mask = bytes(and_row * size)  # every pixel opaque
    return header + pal + xor + mask

images = [(32, 4, 1), (16, 4, 2), (32, 8, 3), (16, 8, 4)]
group = struct.pack("<HHH", 0, 1, len(images))
for size, bits, ident in images:
    data = icon_image(size, bits)
    with open(f"icon_{ident}.bin", "wb") as out:
        out.write(data)
    colour_count = 16 if bits == 4 else 0
    group += struct.pack("<BBBBHHIH", size, size, colour_count, 0, 1, bits, len(data), ident)
with open("icon_group_105.bin", "wb") as out:
    out.write(group)
