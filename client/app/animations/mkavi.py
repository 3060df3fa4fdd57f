#!/usr/bin/env python3
"""Writes the four progress animations as small uncompressed RIFF AVI files.

Each file is 32 x 32 pixels, 8 bits a pixel with a palette, 8 frames at 8 frames a second,
stored bottom-up as BI_RGB frames with an idx1 index, so that any AVI reader can play it.
Run it from this folder: python3 mkavi.py
"""
import math
import struct

WIDTH = 32
HEIGHT = 32
FRAMES = 8
RATE = 8

# Palette: 0 background, 1 outline, 2 paper, 3 accent.
PALETTE = [(236, 233, 216), (64, 64, 64), (255, 255, 255), (0, 84, 166)]


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def lst(kind, data):
    return chunk(b"LIST", kind + data)


def blank():
    return [[0] * WIDTH for _ in range(HEIGHT)]


def rect(img, x0, y0, x1, y1, fill, outline=1):
    for y in range(max(0, y0), min(HEIGHT, y1 + 1)):
        for x in range(max(0, x0), min(WIDTH, x1 + 1)):
            edge = x in (x0, x1) or y in (y0, y1)
            img[y][x] = outline if edge else fill


def disc(img, cx, cy, r, colour):
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = colour


def file_frame(i):
    # A sheet travels from the left into a folder on the right.
    img = blank()
    rect(img, 20, 14, 30, 26, 3)
    x = 2 + i * 2
    rect(img, x, 6, x + 8, 18, 2)
    return img


def printer_frame(i):
    # A sheet comes out of the printer a little more in each frame.
    img = blank()
    rect(img, 4, 8, 27, 18, 3)
    rect(img, 8, 18, 23, 19 + i * 1 + 2, 2)
    return img


def search_frame(i):
    # A magnifying glass circles over a page.
    img = blank()
    rect(img, 6, 4, 25, 27, 2)
    a = 2 * math.pi * i / FRAMES
    cx = int(16 + 6 * math.cos(a))
    cy = int(15 + 6 * math.sin(a))
    disc(img, cx, cy, 5, 1)
    disc(img, cx, cy, 3, 3)
    for d in range(4):
        x, y = cx + 4 + d, cy + 4 + d
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            img[y][x] = 1
    return img


def run_frame(i):
    # A dot runs round a ring.
    img = blank()
    for k in range(FRAMES):
        a = 2 * math.pi * k / FRAMES
        disc(img, 16 + 10 * math.cos(a), 16 + 10 * math.sin(a), 2, 3 if k == i else 1)
    return img


def frame_bytes(img):
    stride = (WIDTH + 3) & ~3
    out = bytearray()
    for row in reversed(img):  # DIBs are stored bottom-up
        out += bytes(row) + b"\0" * (stride - WIDTH)
    return bytes(out)


def avi(frames):
    data = [frame_bytes(f) for f in frames]
    size = len(data[0])
    avih = struct.pack("<IIIIIIIIII4I", 1000000 // RATE, size * RATE, 0, 0x10, len(data), 0, 1,
                       size, WIDTH, HEIGHT, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, RATE, 0,
                       len(data), size, 0xFFFFFFFF, 0, 0, 0, WIDTH, HEIGHT)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    palette += b"\0\0\0\0" * (256 - len(PALETTE))
    strf = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, size, 0, 0, 256, 0) + palette
    hdrl = lst(b"hdrl", chunk(b"avih", avih) +
               lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_body = b""
    index = b""
    for d in data:
        offset = 4 + len(movi_body)  # from the "movi" fourcc
        movi_body += chunk(b"00db", d)
        index += struct.pack("<4sIII", b"00db", 0x10, offset, len(d))
    body = b"AVI " + hdrl + lst(b"movi", movi_body) + chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    for name, draw in (("File.Avi", file_frame), ("Printer.Avi", printer_frame),
                       ("Search.Avi", search_frame), ("Run.Avi", run_frame)):
        with open(name, "wb") as f:
            f.write(avi([draw(i) for i in range(FRAMES)]))


if __name__ == "__main__":
    main()
