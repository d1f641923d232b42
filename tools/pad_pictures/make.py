#!/usr/bin/env python3
"""Draws the controller page's pad picture list and writes it as one zstd
frame inside a C++ source (game/src/screens/options/controller_pictures.cpp).

The pad is the project's own drawing made of simple shapes: an unlit base,
and for each part a lit piece placed over it. Run from the repository root:
    python3 tools/pad_pictures/make.py
"""
import math
import struct
import subprocess

# name: (x, y, width, height) on the 320 x 240 canvas
PIECES = [
    ("base", 5, 35, 158, 110),
    ("triangle", 126, 53, 12, 12),
    ("circle", 138, 66, 12, 11),
    ("cross", 126, 78, 19, 11),
    ("square", 114, 66, 12, 15),
    ("create", 45, 51, 5, 7),
    ("pad", 52, 43, 65, 35),
    ("lstick", 13, 69, 70, 49),
    ("rstick", 83, 62, 72, 59),
    ("options", 119, 51, 4, 7),
    ("l2", 20, 36, 30, 13),
    ("r2", 118, 36, 29, 13),
    ("l1", 19, 40, 33, 11),
    ("r1", 116, 40, 32, 11),
    ("l2+l1", 28, 42, 1, 4),
    ("r2+r1", 138, 40, 1, 1),
]

CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[CLEAR for _ in range(w)] for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(self.h):
            for x in range(self.w):
                dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.put(x, y, c)

    def ring(self, cx, cy, rx, ry, c, width=1.5):
        for y in range(self.h):
            for x in range(self.w):
                dx, dy = (x + 0.5 - cx), (y + 0.5 - cy)
                d = math.hypot(dx / rx, dy / ry)
                if abs(d - 1.0) * min(rx, ry) <= width / 2:
                    self.put(x, y, c)

    def rect(self, x0, y0, x1, y1, c, radius=0):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                if radius:
                    cx = min(max(x + 0.5, x0 + radius), x1 - radius)
                    cy = min(max(y + 0.5, y0 + radius), y1 - radius)
                    if math.hypot(x + 0.5 - cx, y + 0.5 - cy) > radius:
                        continue
                self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            self.put(int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)), c)

    def bytes(self):
        return b"".join(bytes(c) for row in self.px for c in row)


BODY = (58, 62, 70, 255)
EDGE = (30, 32, 38, 255)
KEY = (92, 96, 106, 255)
LIT = (250, 226, 120, 255)
LIT_EDGE = (255, 250, 210, 255)


def base():
    w, h = 158, 110
    c = Canvas(w, h)
    # Shoulders behind the body.
    c.rect(14, 1, 46, 14, EDGE, 4)
    c.rect(112, 1, 143, 14, EDGE, 4)
    c.rect(14, 5, 47, 16, KEY, 4)
    c.rect(111, 5, 143, 16, KEY, 4)
    # The body and its two grips.
    c.ellipse(40, 70, 34, 38, EDGE)
    c.ellipse(118, 70, 34, 38, EDGE)
    c.rect(16, 10, 142, 62, EDGE, 14)
    c.ellipse(40, 70, 32, 36, BODY)
    c.ellipse(118, 70, 32, 36, BODY)
    c.rect(18, 12, 140, 60, BODY, 12)
    # Touch pad, sticks, face keys, small keys.
    c.rect(48, 9, 111, 42, EDGE, 5)
    c.rect(49, 10, 110, 41, KEY, 4)
    c.ellipse(43, 59, 12, 12, EDGE)
    c.ellipse(43, 59, 10, 10, KEY)
    c.ellipse(114, 59, 12, 12, EDGE)
    c.ellipse(114, 59, 10, 10, KEY)
    for (x, y) in ((127, 24), (139, 37), (127, 48), (115, 37)):
        c.ellipse(x, y, 5.5, 5.5, EDGE)
        c.ellipse(x, y, 4.5, 4.5, KEY)
    c.rect(40, 16, 45, 23, KEY, 1)
    c.rect(114, 16, 118, 23, KEY, 1)
    # The d-pad.
    c.rect(21, 32, 41, 40, KEY, 2)
    c.rect(27, 26, 35, 46, KEY, 2)
    return c


def lit(name, w, h):
    c = Canvas(w, h)
    if w <= 2 or h <= 2:
        c.rect(0, 0, w, h, LIT)
        return c
    if name in ("triangle", "circle", "cross", "square"):
        c.ellipse(w / 2, h / 2, w / 2, h / 2, LIT_EDGE)
        c.ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1, LIT)
        mark = EDGE
        if name == "triangle":
            c.line(w / 2, 2, 2.5, h - 3, mark)
            c.line(w / 2, 2, w - 3.5, h - 3, mark)
            c.line(2.5, h - 3, w - 3.5, h - 3, mark)
        elif name == "circle":
            c.ring(w / 2, h / 2, w / 2 - 3, h / 2 - 3, mark, 1.2)
        elif name == "cross":
            c.line(w / 2 - 3, 3, w / 2 + 3, h - 4, mark)
            c.line(w / 2 + 3, 3, w / 2 - 3, h - 4, mark)
        else:
            c.rect(3, 4, w - 3, 5, mark)
            c.rect(3, h - 5, w - 3, h - 4, mark)
            c.rect(3, 4, 4, h - 4, mark)
            c.rect(w - 4, 4, w - 3, h - 4, mark)
        return c
    if name in ("lstick", "rstick"):
        c.ellipse(w / 2, h / 2, min(w, h) / 2 - 1, min(w, h) / 2 - 1, LIT_EDGE)
        c.ellipse(w / 2, h / 2, min(w, h) / 2 - 3, min(w, h) / 2 - 3, LIT)
        return c
    c.rect(0, 0, w, h, LIT_EDGE, min(w, h) // 3)
    c.rect(1, 1, w - 1, h - 1, LIT, max(0, min(w, h) // 3 - 1))
    return c


def main():
    out = bytearray(b"CCP2")
    out.append(len(PIECES))
    for name, x, y, w, h in PIECES:
        picture = base() if name == "base" else lit(name, w, h)
        out.append(len(name))
        out += name.encode("ascii")
        out += struct.pack("<hhHH", x, y, w, h)
        out += picture.bytes()
    frame = subprocess.run(["zstd", "-19", "-q", "-c", "--no-check"], input=bytes(out), capture_output=True,
                           check=True).stdout
    lines = []
    for i in range(0, len(frame), 20):
        lines.append("    " + " ".join(f"0x{b:02x}," for b in frame[i:i + 20]))
    source = f"""// Made by tools/pad_pictures/make.py: the controller page's pad picture
// list, the project's own drawing, as one zstd frame; not edited by hand.
#include "game/src/screens/options/controller_page.hpp"

#include <array>

namespace game::screens::options::controller_page {{

namespace {{
constexpr std::array<std::uint8_t, {len(frame)}> FRAME = {{
{chr(10).join(lines)}
}};
}}  // namespace

std::span<const std::uint8_t> carried_pictures() {{ return FRAME; }}

}}  // namespace game::screens::options::controller_page
"""
    with open("game/src/screens/options/controller_pictures.cpp", "w") as f:
        f.write(source)
    print(f"{len(out)} bytes, {len(frame)} compressed")


if __name__ == "__main__":
    main()
