#!/usr/bin/env python3
"""Draws the application icon, x11emu/tamso.ico: a glider of bright cells on
a dark grid, in sizes 16, 32 and 48. Run it again after changing the picture;
the build uses the committed file."""
import struct
import sys

GLIDER = [(1, 0), (2, 1), (0, 2), (1, 2), (2, 2)]  # (column, row) of live cells
BACKGROUND = (24, 28, 48)
GRID = (52, 60, 92)
CELL = (120, 230, 120)
CELL_EDGE = (60, 150, 70)


def pixel(size, x, y):
    """Colour of pixel (x, y), y counted from the top, of the size x size icon."""
    cells = 4  # a 4 x 4 board, the glider in its top-left 3 x 3
    pitch = size / cells
    col, row = int(x // pitch), int(y // pitch)
    inside_x, inside_y = x - col * pitch, y - row * pitch
    on_grid = inside_x < 1 or inside_y < 1
    if (col, row) in GLIDER and not on_grid:
        edge = inside_x < 2 or inside_y < 2 or inside_x >= pitch - 1 or inside_y >= pitch - 1
        return CELL_EDGE if edge and size >= 32 else CELL
    return GRID if on_grid else BACKGROUND


def image(size):
    rows = []
    for y in reversed(range(size)):  # bitmaps are stored bottom-up
        for x in range(size):
            r, g, b = pixel(size, x, y)
            rows.append(struct.pack("<BBBB", b, g, r, 255))
    colour = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def main(path):
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "x11emu/tamso.ico")
