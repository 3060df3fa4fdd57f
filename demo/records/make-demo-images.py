#!/usr/bin/env python3
"""Writes the demo's page images: small PNG "scans" of the first demo record (I promessi sposi),
in the image folder the demo registry names, one folder per record named by its identifier.

    python3 demo/records/make-demo-images.py demo/registry/images
"""
import os
import struct
import sys
import zlib

RECORD = ("IT", "ICCU", "DEM", "0000001")
WIDTH, HEIGHT = 240, 320
DIGITS = {  # 5 x 7 dots
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
}
COLOURS = [(176, 58, 46), (40, 116, 166), (30, 132, 73), (183, 119, 13), (108, 52, 131),
           (23, 128, 128)]


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def page(number):
    paper, ink = (246, 240, 225), COLOURS[number - 1]
    rows = []
    glyph, scale = DIGITS[str(number)], 20
    left, top = (WIDTH - 5 * scale) // 2, 110
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            colour = paper
            if y < 40 or x < 8 or x >= WIDTH - 8 or y >= HEIGHT - 8:
                colour = ink  # the frame and the band at the top
            elif 60 <= y < 70 and 30 <= x < WIDTH - 30:
                colour = (120, 110, 95)  # a line of "text"
            gx, gy = (x - left) // scale, (y - top) // scale
            if 0 <= gx < 5 and 0 <= gy < 7 and x >= left and y >= top and glyph[gy][gx] == "1":
                colour = ink
            row.extend(colour)
        rows.append(row)
    return png(WIDTH, HEIGHT, rows)


def main(folder):
    target = os.path.join(folder, *RECORD)
    os.makedirs(target, exist_ok=True)
    for n in range(1, 7):
        with open(os.path.join(target, f"p{n}.png"), "wb") as out:
            out.write(page(n))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "demo/registry/images")
