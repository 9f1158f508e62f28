#!/usr/bin/env python3
"""Draws the navigator's fourteen button glyphs as 16-colour Windows bitmaps.

Each bitmap holds two pictures side by side: the normal one and the
disabled one (embossed grey, derived from the normal). Pictures are 16 x 16
("BN_HELP" 16 x 18). The bottom-left pixel of each picture is the
transparent colour. Run from this folder: python3 make_glyphs.py
"""
import math
import struct

# The standard sixteen colours, index order of a 16-colour bitmap.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (128, 128, 128),
    (192, 192, 192), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
K, M, G, O, N, P, T, D, S, R, L, Y, B, BG, C, W = range(16)
CODES = {'K': K, 'M': M, 'G': G, 'O': O, 'N': N, 'P': P, 'T': T, 'D': D,
         'S': S, 'R': R, 'L': L, 'Y': Y, 'B': B, 'C': C, 'W': W}


class Pic:
    def __init__(self, h=16):
        self.w, self.h = 16, h
        self.px = [[BG] * 16 for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def sprite(self, x0, y0, rows):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in CODES:
                    self.set(x0 + dx, y0 + dy, CODES[ch])

    def disk(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1.0):
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
                if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                    self.set(x, y, c)

    def triangle(self, apex_x, top, bottom, fill, edge, right=False):
        """An arrow head over rows top..bottom (an even count), growing one row
        up and down per column from its two-row apex; points left unless right."""
        n = (bottom - top + 1) // 2 - 1
        c0 = top + n
        for i in range(n + 1):
            x = apex_x - i if right else apex_x + i
            for y in range(c0 - i, c0 + 2 + i):
                on_edge = i in (0, n) or y in (c0 - i, c0 + 1 + i)
                self.set(x, y, edge if on_edge else fill)

    def bar(self, x, top, bottom, fill, edge):
        for y in range(top, bottom + 1):
            self.set(x, y, edge)
            self.set(x + 1, y, fill if top < y < bottom else edge)
            self.set(x + 2, y, edge)


DOC = [
    "KKKKKKKK...",
    "KWWWWWWKK..",
    "KWWWWWWKWK.",
    "KWWWWWWKKKK",
    "KWWWWWWWWWK",
    "KWDDDDDDDWK",
    "KWWWWWWWWWK",
    "KWDDDDDDDWK",
    "KWWWWWWWWWK",
    "KWDDDDDDDWK",
    "KWWWWWWWWWK",
    "KWDDDDDWWWK",
    "KWWWWWWWWWK",
    "KKKKKKKKKKK",
]
PLUS = [
    "..GGG..",
    "..GLG..",
    "GGGLGGG",
    "GLLLLLG",
    "GGGLGGG",
    "..GLG..",
    "..GGG..",
]
QUESTION = [
    ".WWWW.",
    "WW..WW",
    "....WW",
    "...WW.",
    "..WW..",
    "..WW..",
    "......",
    "..WW..",
    "..WW..",
]


def magnifier(p, cx, cy, r, handle=4.2):
    p.disk(cx, cy, r + 0.9, K)
    p.disk(cx, cy, r, C)
    p.set(int(cx - r / 2), int(cy - r / 2), W)
    p.set(int(cx - r / 2) + 1, int(cy - r / 2), W)
    p.set(int(cx - r / 2), int(cy - r / 2) + 1, W)
    hx, hy = cx + r * 0.72, cy + r * 0.72
    p.line(hx, hy, hx + handle, hy + handle, K, 3.2)
    p.line(hx + 0.8, hy + 0.8, hx + handle - 0.4, hy + handle - 0.4, O, 1.2)


def draw(name):
    if name == "HELP":
        p = Pic(18)
        p.disk(8, 9, 7.9, N)
        p.disk(8, 9, 6.9, B)
        p.sprite(5, 5, QUESTION)
        return p
    p = Pic()
    if name == "ADD":
        p.sprite(1, 0, DOC)
        p.sprite(9, 9, PLUS)
    elif name == "COPYRECORD":
        p.sprite(0, 0, DOC)
        p.sprite(5, 2, DOC)
    elif name == "MODIFY":
        p.sprite(0, 1, DOC[:12] + ["KKKKKKKKKKK"])
        # A pencil lying from the lower left to the upper right.
        p.line(5.0, 13.0, 13.5, 4.5, K, 4.4)
        p.line(5.4, 12.6, 13.0, 5.0, Y, 2.2)
        p.line(11.6, 6.4, 14.2, 3.8, R, 2.6)
        p.line(11.0, 7.0, 11.6, 6.4, D, 2.6)
        p.line(3.2, 14.8, 6.2, 11.8, S, 2.4)
        p.set(2, 15, K); p.set(3, 15, K); p.set(2, 14, K)
        p.set(1, 15, BG)
    elif name == "DELETE":
        p.line(3, 3, 13, 13, M, 4.2)
        p.line(13, 3, 3, 13, M, 4.2)
        p.line(3.5, 3.5, 12.5, 12.5, R, 2.4)
        p.line(12.5, 3.5, 3.5, 12.5, R, 2.4)
    elif name == "OK":
        p.line(2.5, 8.5, 6.5, 12.5, G, 4.4)
        p.line(6.5, 12.5, 13.5, 3.5, G, 4.4)
        p.line(3.0, 8.8, 6.5, 12.2, L, 2.0)
        p.line(6.5, 12.2, 13.0, 3.9, L, 2.0)
    elif name == "ENTERQUERY":
        magnifier(p, 6.5, 6.5, 4.3)
    elif name == "EXECQUERY":
        magnifier(p, 5.5, 5.5, 3.6, handle=2.6)
        p.triangle(15, 6, 15, L, G, right=True)
    elif name == "PRIOR":
        p.triangle(5, 2, 13, B, N)
    elif name == "NEXT":
        p.triangle(10, 2, 13, B, N, right=True)
    elif name == "FIRST":
        p.bar(2, 2, 13, B, N)
        p.triangle(6, 2, 13, B, N)
    elif name == "LAST":
        p.triangle(9, 2, 13, B, N, right=True)
        p.bar(11, 2, 13, B, N)
    elif name == "CANCEL":
        p.disk(8, 8, 7.4, M)
        p.disk(8, 8, 6.6, R)
        p.disk(8, 8, 4.4, M)
        p.disk(8, 8, 3.6, BG)
        p.line(3.8, 3.8, 12.2, 12.2, R, 2.3)
    elif name == "CLOSE":
        # A door frame, the door standing open, and an arrow going out.
        for y in range(1, 15):
            p.set(1, y, K); p.set(9, y, K)
        for x in range(1, 10):
            p.set(x, 1, K); p.set(x, 14, K)
        for y in range(2, 14):
            for x in range(2, 9):
                p.set(x, y, K)
        p.sprite(2, 2, [
            "MOOK",
            "MOOOK",
            "MOOOOK",
            "MOOOOK",
            "MOOOOK",
            "MOOYOK",
            "MOOYOK",
            "MOOOOK",
            "MOOOOK",
            "MOOOOK",
            "MOOOOK",
            "MOOOOK",
        ])
        p.sprite(8, 4, [
            "....G...",
            "....GG..",
            "GGGGGLG.",
            "GLLLLLLG",
            "GLLLLLLG",
            "GGGGGLG.",
            "....GG..",
            "....G...",
        ])
    else:
        raise ValueError(name)
    return p


def luminance(c):
    r, g, b = PALETTE[c]
    return 0.299 * r + 0.587 * g + 0.114 * b


def disabled(p):
    """Embossed grey: dark pixels become grey with a white shadow below right."""
    q = Pic(p.h)
    dark = [[p.px[y][x] != BG and luminance(p.px[y][x]) < 160 for x in range(16)] for y in range(p.h)]
    for y in range(p.h):
        for x in range(16):
            if dark[y][x]:
                q.set(x + 1, y + 1, W)
    for y in range(p.h):
        for x in range(16):
            if dark[y][x]:
                q.set(x, y, D)
    q.set(0, p.h - 1, BG)
    return q


def write_bmp(path, normal):
    dis = disabled(normal)
    assert normal.px[normal.h - 1][0] == BG, path
    w, h = 32, normal.h
    rows = []
    for y in reversed(range(h)):
        idx = normal.px[y] + dis.px[y]
        rows.append(bytes((idx[i] << 4) | idx[i + 1] for i in range(0, w, 2)))
    data = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(data), 2835, 2835, 16, 16)
    with open(path, "wb") as f:
        f.write(header + info + palette + data)


NAMES = ["HELP", "ADD", "MODIFY", "DELETE", "COPYRECORD", "OK", "ENTERQUERY",
         "EXECQUERY", "PRIOR", "NEXT", "FIRST", "LAST", "CANCEL", "CLOSE"]

if __name__ == "__main__":
    for n in NAMES:
        write_bmp("BN_%s.bmp" % n, draw(n))
