#!/usr/bin/python3
# Draws the program's own images and writes them as PNG files next to this
# script (res/CMakeLists.txt embeds every "<id>_<name>.png" at build time):
#   130 window icon, 150 dialog icon, 160/161 tray icon (not connected /
#   connected), 162/163 task-panel group icons (connected / not connected),
#   170 folder-tree strip (root, folder, profile; 48 x 16, magenta mask at
#   pixel (0, 0)), 171 port-list strip (listening, failed; 32 x 16, same mask).
# Run it again after changing a drawing: python3 res/images/make_images.py
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MASK = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            if len(c) == 4 and c[3] < 255 and self.px[y][x][3] > 0:
                a = c[3] / 255.0
                b = self.px[y][x]
                c = tuple(int(c[i] * a + b[i] * (1 - a)) for i in range(3)) + (255,)
            self.px[y][x] = c if len(c) == 4 else c + (255,)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def disc(self, cx, cy, r, c, edge=None):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r:
                    self.put(x, y, edge if edge and d > r - 1.0 else c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(width):
                for dy in range(width):
                    self.put(x + dx, y + dy, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.px[oy + y][ox + x] = other.px[y][x]


def write_png(name, canvas, alpha):
    rows = []
    for row in canvas.px:
        line = bytearray(b"\0")
        for p in row:
            line += bytes(p[:4] if alpha else p[:3])
        rows.append(bytes(line))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6 if alpha else 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# The emblem: a gateway arch with a tunnel beam through it.
def emblem(size, beam):
    c = Canvas(size, size, CLEAR)
    s = size / 32.0
    dark, light = (34, 74, 130, 255), (214, 228, 244, 255)
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5) / s, (y + 0.5) / s
            r = math.hypot(u - 16, v - 15)
            if v <= 15:
                if r <= 15:
                    c.px[y][x] = dark if r > 9 else light
            elif v <= 30:
                if u < 7 or u > 25:
                    c.px[y][x] = dark if 1 <= u <= 31 else CLEAR
                else:
                    c.px[y][x] = light
    for y in range(size):
        for x in range(size):
            v = (y + 0.5) / s
            if 19 <= v <= 23:
                c.px[y][x] = beam
    return c


def plug(size, body, lead):
    c = Canvas(size, size, CLEAR)
    c.disc(8, 8, 7.5, body, tuple(int(v * 0.6) for v in body[:3]) + (255,))
    c.rect(5, 4, 6, 7, lead)
    c.rect(9, 4, 10, 7, lead)
    c.rect(4, 7, 11, 10, lead)
    c.rect(7, 10, 8, 13, lead)
    return c


def tree_strip():
    strip = Canvas(48, 16, MASK)
    # 0: root, an address book: a blue cover with white pages.
    book = Canvas(16, 16, MASK)
    book.rect(3, 1, 13, 14, (40, 84, 150))
    book.rect(4, 2, 12, 13, (70, 120, 190))
    book.rect(12, 2, 13, 14, (240, 240, 236))
    book.rect(2, 3, 3, 4, (200, 200, 200))
    book.rect(2, 7, 3, 8, (200, 200, 200))
    book.rect(2, 11, 3, 12, (200, 200, 200))
    book.rect(6, 5, 10, 6, (230, 236, 246))
    strip.blit(book, 0, 0)
    # 1: folder.
    folder = Canvas(16, 16, MASK)
    folder.rect(1, 3, 6, 4, (214, 170, 60))
    folder.rect(1, 4, 14, 13, (238, 196, 84))
    folder.frame(1, 4, 14, 13, (176, 130, 40))
    folder.rect(2, 6, 13, 6, (250, 222, 140))
    strip.blit(folder, 16, 0)
    # 2: profile, a session sheet with a small key.
    sheet = Canvas(16, 16, MASK)
    sheet.rect(3, 1, 12, 14, (252, 252, 252))
    sheet.frame(3, 1, 12, 14, (110, 110, 110))
    for y in (4, 6, 8):
        sheet.rect(5, y, 10, y, (150, 170, 200))
    sheet.disc(7.5, 11.5, 2.0, (200, 150, 30), (150, 105, 20))
    sheet.rect(9, 11, 12, 12, (200, 150, 30))
    strip.blit(sheet, 32, 0)
    return strip


# A round sign: a filled disc with its darker edge and white strokes on it.
def sign(fill, edge, strokes):
    c = Canvas(16, 16, MASK)
    c.disc(8, 8, 7, fill, edge)
    for x0, y0, x1, y1 in strokes:
        c.line(x0, y0, x1, y1, (255, 255, 255, 255), 2)
    return c


def list_strip():
    strip = Canvas(32, 16, MASK)
    strip.blit(sign((46, 160, 67), (24, 110, 40), [(4.5, 8, 7, 10.5), (7, 10.5, 11.5, 5)]), 0, 0)
    strip.blit(sign((200, 40, 40), (140, 20, 20), [(5, 5, 10.5, 10.5), (10.5, 5, 5, 10.5)]), 16, 0)
    return strip


write_png("130_window.png", emblem(32, (255, 200, 40, 255)), True)
write_png("150_dialog.png", emblem(16, (255, 200, 40, 255)), True)
write_png("160_tray_idle.png", emblem(32, (150, 150, 150, 255)), True)
write_png("161_tray_connected.png", emblem(32, (80, 220, 90, 255)), True)
write_png("162_group_connected.png", plug(16, (46, 160, 67, 255), (255, 255, 255, 255)), True)
write_png("163_group_idle.png", plug(16, (150, 150, 150, 255), (255, 255, 255, 255)), True)
write_png("170_tree.png", tree_strip(), False)
write_png("171_ports.png", list_strip(), False)
