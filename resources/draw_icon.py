#!/usr/bin/env python3
"""Draws the program's icon, kt90rx.ico: one 32x32 image in the 16 standard colours.

A data card with its connector, a chip and an antenna, and a green arrow going into the
chip: new firmware for the adapter. Run it again after changing the drawing and commit
the .ico it writes.
"""
import struct
import sys

SIZE = 32
BLACK, GREEN, NAVY, SILVER, GRAY, RED, LIME, YELLOW, WHITE, BLUE = 0, 2, 4, 7, 8, 9, 10, 11, 15, 12
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def fill(pixels, left, top, right, bottom, colour):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            pixels[y][x] = colour


def frame(pixels, left, top, right, bottom, colour):
    fill(pixels, left, top, right, top, colour)
    fill(pixels, left, bottom, right, bottom, colour)
    fill(pixels, left, top, left, bottom, colour)
    fill(pixels, right, top, right, bottom, colour)


def draw_card(pixels):
    fill(pixels, 2, 11, 29, 30, NAVY)
    frame(pixels, 2, 11, 29, 30, BLACK)
    fill(pixels, 3, 12, 28, 12, BLUE)
    for x in range(4, 28, 2):
        fill(pixels, x, 27, x, 29, YELLOW)
    fill(pixels, 24, 2, 25, 10, GRAY)
    fill(pixels, 23, 1, 26, 2, RED)


def draw_chip(pixels):
    fill(pixels, 10, 16, 21, 24, BLACK)
    fill(pixels, 11, 17, 20, 23, GRAY)
    for x in range(11, 21, 2):
        pixels[15][x] = SILVER
        pixels[25][x] = SILVER


def draw_arrow(pixels):
    fill(pixels, 13, 1, 18, 11, GREEN)
    fill(pixels, 14, 1, 17, 11, LIME)
    for row in range(6):
        y = 12 + row
        fill(pixels, 9 + row, y, 22 - row, y, GREEN)
        if 22 - row - 1 >= 10 + row:
            fill(pixels, 10 + row, y, 21 - row, y, LIME)


def draw():
    pixels = [[None] * SIZE for _ in range(SIZE)]
    draw_card(pixels)
    draw_chip(pixels)
    draw_arrow(pixels)
    return pixels


def bitmap(pixels):
    """The icon image: BITMAPINFOHEADER, palette, 4-bit colour rows, 1-bit mask rows."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    colour_rows, mask_rows = b"", b""
    for row in reversed(pixels):
        nibbles = [c if c is not None else 0 for c in row]
        colour_rows += bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2))
        mask_bits = "".join("1" if c is None else "0" for c in row)
        mask_rows += int(mask_bits, 2).to_bytes(SIZE // 8, "big")
    return header + palette + colour_rows + mask_rows


def icon(image):
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "kt90rx.ico"
    with open(out, "wb") as f:
        f.write(icon(bitmap(draw())))


if __name__ == "__main__":
    main()
