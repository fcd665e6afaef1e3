#!/usr/bin/python3
# Draws the program's own images and writes them as PNG files next to this
# script (res/CMakeLists.txt embeds every "<id>_<name>.png" at build time):
#   130 window icon, 150 dialog icon, 160/161 tray icon (not connected /
#   connected), 162/163 task-panel group icons (connected / not connected),
#   170 folder-tree strip (root, folder, profile; 48 x 16, magenta mask at
#   pixel (0, 0)), 171 port-list strip (listening, failed; 32 x 16, same mask),
#   and the commands' images under their command ids: 1500 Address Book,
#   1501 Start, 1502 Stop, 1510 Login Agent, 1515 Options (the main window's
#   tool bar), 1702-1704 the Login Agent's add and remove commands (16 x 16),
#   760/761 the home folder's browse and show buttons (14 x 14).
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


# An address book: a blue cover with white pages.
def book(background):
    c = Canvas(16, 16, background)
    c.rect(3, 1, 13, 14, (40, 84, 150))
    c.rect(4, 2, 12, 13, (70, 120, 190))
    c.rect(12, 2, 13, 14, (240, 240, 236))
    c.rect(2, 3, 3, 4, (200, 200, 200))
    c.rect(2, 7, 3, 8, (200, 200, 200))
    c.rect(2, 11, 3, 12, (200, 200, 200))
    c.rect(6, 5, 10, 6, (230, 236, 246))
    return c


def folder(background, size=16):
    c = Canvas(size, size, background)
    r = size - 2
    c.rect(1, 3, 6, 4, (214, 170, 60))
    c.rect(1, 4, r, r - 1, (238, 196, 84))
    c.frame(1, 4, r, r - 1, (176, 130, 40))
    c.rect(2, 6, r - 1, 6, (250, 222, 140))
    return c


def tree_strip():
    strip = Canvas(48, 16, MASK)
    # 0: root, an address book; 1: folder.
    strip.blit(book(MASK), 0, 0)
    strip.blit(folder(MASK), 16, 0)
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


# The commands' images of the main window's tool bar and menus and of the
# tool dialogs, each under the id of its command.
def erase_disc(c, cx, cy, r):
    for y in range(c.h):
        for x in range(c.w):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                c.px[y][x] = CLEAR


# Fills the pixels inside a shape, those at its border in the edge colour.
def shape(inside, fill, edge):
    c = Canvas(16, 16, CLEAR)
    for y in range(16):
        for x in range(16):
            if inside(x, y):
                border = not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                c.put(x, y, edge if border else fill)
    return c


def triangle(fill, edge):
    # The triangle (4, 2), (13, 8), (4, 14), pointing right; its border is
    # what lies within a pixel of an edge.
    corners = [(4.0, 2.0), (13.0, 8.0), (4.0, 14.0)]

    def distance(px, py, a, b):
        (ax, ay), (bx, by) = a, b
        t = max(0.0, min(1.0, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        return math.hypot(px - ax - t * (bx - ax), py - ay - t * (by - ay))

    c = Canvas(16, 16, CLEAR)
    for y in range(16):
        for x in range(16):
            u, v = x + 0.5, y + 0.5
            if u >= 4 and abs(v - 8) <= (13 - u) * 6 / 9:
                near = min(distance(u, v, corners[i], corners[(i + 1) % 3]) for i in range(3))
                c.put(x, y, edge if near < 0.9 else fill)
    return c


def square(fill, edge):
    return shape(lambda x, y: 3 <= x <= 12 and 3 <= y <= 12, fill, edge)


# A key lying on its side (bow at the left), in a square of the given size.
def key(c, size=16):
    k = size / 16.0
    gold, dark = (222, 172, 40, 255), (150, 105, 20, 255)
    c.disc(5 * k, 8 * k, 4 * k, gold, dark)
    erase_disc(c, 5 * k, 8 * k, 1.5 * k)
    c.rect(int(9 * k), int(7 * k), int(15 * k) - 1, int(9 * k) - 1, dark)
    c.rect(int(11 * k), int(9 * k), int(12 * k) - 1, int(11 * k), dark)
    c.rect(int(13 * k), int(9 * k), int(15 * k) - 1, int(12 * k), dark)
    return c


def gear():
    def inside(x, y):
        dx, dy = x + 0.5 - 8, y + 0.5 - 8
        r = math.hypot(dx, dy)
        return 2.2 < r and (r <= 5.2 or (r <= 7.3 and math.cos(8 * math.atan2(dy, dx)) > 0.3))
    return shape(inside, (160, 166, 176, 255), (80, 86, 96, 255))


# A small round sign centred on pixel (x, y), the bottom right by default: a
# plus or a cross in white on the colour.
def badge(c, cross, fill, x=11, y=11):
    c.disc(x + 0.5, y + 0.5, 4.4, fill, tuple(int(v * 0.65) for v in fill[:3]) + (255,))
    white = (255, 255, 255, 255)
    for i in range(-2, 3):
        if cross:
            c.put(x + i, y + i, white)
            c.put(x + i, y - i, white)
        else:
            c.put(x + i, y, white)
            c.put(x, y + i, white)
    return c


def agent_key(cross, fill, twice=False):
    c = key(Canvas(16, 16, CLEAR), 12)
    if twice:
        badge(c, cross, fill, 6, 11)
    badge(c, cross, fill)
    return c


def folder_out():
    c = folder(CLEAR, 14)
    blue = (32, 84, 170, 255)
    c.line(5, 10, 11, 4, blue, 2)
    c.rect(8, 3, 12, 4, blue)
    c.rect(11, 3, 12, 7, blue)
    return c


write_png("130_window.png", emblem(32, (255, 200, 40, 255)), True)
write_png("150_dialog.png", emblem(16, (255, 200, 40, 255)), True)
write_png("160_tray_idle.png", emblem(32, (150, 150, 150, 255)), True)
write_png("161_tray_connected.png", emblem(32, (80, 220, 90, 255)), True)
write_png("162_group_connected.png", plug(16, (46, 160, 67, 255), (255, 255, 255, 255)), True)
write_png("163_group_idle.png", plug(16, (150, 150, 150, 255), (255, 255, 255, 255)), True)
write_png("170_tree.png", tree_strip(), False)
write_png("171_ports.png", list_strip(), False)
write_png("760_browse_folder.png", folder(CLEAR, 14), True)
write_png("761_show_folder.png", folder_out(), True)
write_png("1500_address_book.png", book(CLEAR), True)
write_png("1501_start.png", triangle((46, 160, 67, 255), (24, 110, 40, 255)), True)
write_png("1502_stop.png", square((200, 40, 40, 255), (140, 20, 20, 255)), True)
write_png("1510_login_agent.png", key(Canvas(16, 16, CLEAR)), True)
write_png("1515_options.png", gear(), True)
write_png("1702_add_agent_keys.png", agent_key(False, (46, 160, 67, 255)), True)
write_png("1703_remove_agent_keys.png", agent_key(True, (200, 40, 40, 255)), True)
write_png("1704_remove_all_agent_keys.png", agent_key(True, (200, 40, 40, 255), True), True)
