#!/usr/bin/env python3
"""Writes assets/images.art, the text-art source of TALMORIX.C64: the skier's 31 poses and the
16 pieces of the title logo, drawn from simple shapes.

    python3 tools/make_images.py [OUTPUT]

A graphics pixel shows one dot wide and two monitor lines tall, so the figures are laid out in
monitor units (64 x 32 for one 64 x 16 character) and then sampled onto the pixels.
"""
import math
import os
import sys

WIDTH, HEIGHT = 64, 16          # pixels of one character
SAMPLES_X, SAMPLES_Y = 4, 4     # samples a pixel, for the coverage of each shape


class Canvas:
    """Pixels of colour indexes; shapes drawn later cover earlier ones."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0] * width for _ in range(height)]

    def shape(self, inside, colour, box, threshold=0.45):
        x0, y0, x1, y1 = box
        for py in range(max(0, int(y0 / 2) - 1), min(self.height, int(y1 / 2) + 2)):
            for px in range(max(0, int(x0) - 1), min(self.width, int(x1) + 2)):
                hits = 0
                for sy in range(SAMPLES_Y):
                    for sx in range(SAMPLES_X):
                        mx = px + (sx + 0.5) / SAMPLES_X
                        my = 2 * py + 2 * (sy + 0.5) / SAMPLES_Y
                        hits += inside(mx, my)
                if hits >= threshold * SAMPLES_X * SAMPLES_Y:
                    self.pixels[py][px] = colour

    def capsule(self, a, b, radius, colour):
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            cx, cy = ax + t * dx, ay + t * dy
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius

        box = (min(ax, bx) - radius, min(ay, by) - radius, max(ax, bx) + radius,
               max(ay, by) + radius)
        self.shape(inside, colour, box)

    def ellipse(self, centre, rx, ry, colour):
        cx, cy = centre
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0, colour,
                   (cx - rx, cy - ry, cx + rx, cy + ry))

    def polygon(self, points, colour, threshold=0.45):
        def inside(x, y):
            crossings = False
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                    crossings = not crossings
            return crossings

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.shape(inside, colour, (min(xs), min(ys), max(xs), max(ys)), threshold)


# ---- the skier ----------------------------------------------------------------------------
# Every colour of the figure is odd: the race stamps plane 0 alone, so the figure's outline
# is the set of its odd pixels.
SKI, POLE, BOOT, TROUSERS, JACKET, CAP = 15, 13, 1, 9, 3, 11


def skier(step):
    """The pose for a sideways step of -15..15: the skis turn across the slope as the step
    grows and the body leans into the turn. Seen from behind and a little above."""
    canvas = Canvas(WIDTH, HEIGHT)
    heading = math.asin(step / 16.0)      # angle of the skis from the fall line
    lean = 0.55 * heading                 # the body leans into the turn
    foot_x, foot_y = 32.0, 27.0
    depth = 0.3                           # how short forward distances look from behind

    def ground(across, forward):
        """A point on the snow: `across` to the right of the feet, `forward` downhill."""
        c, s = math.cos(heading), math.sin(heading)
        return (foot_x + across * c + forward * s, foot_y - depth * (forward * c - across * s))

    def body(x, y):
        """A point of the upright figure (y up from the feet, negative) after the lean. The
        figure is drawn a little broad: at 16 lines it reads better stocky than slim."""
        x *= 1.25
        c, s = math.cos(lean), math.sin(lean)
        return (foot_x + x * c - y * s, foot_y + x * s + y * c)

    # Skis, the far one first: tails 9 units behind the boots, tips 24 ahead.
    for side in (1, -1) if step >= 0 else (-1, 1):
        canvas.capsule(ground(3.6 * side, -9), ground(3.6 * side, 24), 0.9, SKI)
    # Poles from the hands down to the snow behind and outside the feet.
    hands = [body(8.2 * side, -11.0) for side in (-1, 1)]
    for side, hand in zip((-1, 1), hands):
        tip = (hand[0] + 6.0 * side, foot_y + 1.5)
        canvas.capsule(hand, tip, 0.5, POLE)
    # Legs: boots on the skis, knees bent forward and into the turn.
    for side in (-1, 1):
        boot = ground(3.6 * side, 0)
        knee = body(2.6 * side, -5.5)
        hip = body(2.2 * side, -11.0)
        canvas.capsule(boot, knee, 1.5, TROUSERS)
        canvas.capsule(knee, hip, 1.7, TROUSERS)
        canvas.ellipse((boot[0], boot[1] - 0.6), 1.7, 1.2, BOOT)
    # Jacket, arms and head.
    canvas.polygon([body(-4.6, -11.5), body(4.6, -11.5), body(5.2, -19.5), body(-5.2, -19.5)],
                   JACKET)
    for side, hand in zip((-1, 1), hands):
        shoulder = body(4.6 * side, -18.6)
        elbow = body(7.4 * side, -14.6)
        canvas.capsule(shoulder, elbow, 1.3, JACKET)
        canvas.capsule(elbow, hand, 1.1, JACKET)
    neck = body(0, -21.0)
    canvas.capsule(body(0, -19.0), neck, 1.4, JACKET)
    canvas.ellipse(body(0, -24.2), 2.7, 3.1, CAP)
    return canvas.pixels


# ---- the title logo ------------------------------------------------------------------------
LOGO_W, LOGO_H = 256, 64
BLACK, RED, WHITE, DARK_BLUE, DARK_RED, MID_BLUE, GREY, PALE = 0, 2, 15, 9, 10, 11, 13, 14
NAME = 'TALMORIX'


def font_letters(path):
    """The capitals of the game's font (assets/font.art): 11 x 12 dots at columns 2..12 and
    rows 2..13 of each 16 x 16 glyph, so the logo speaks the same letters as the menus."""
    lines = open(path).read().split('\n')
    letters = {}
    for i, line in enumerate(lines):
        words = line.split()
        if len(words) >= 3 and words[0] == 'glyph' and len(words[2]) == 3:
            letter = words[2][1]
            if letter in NAME:
                rows = lines[i + 1:i + 17]
                letters[letter] = [[c == '#' for c in row[2:13]] for row in rows[2:14]]
    return letters


def smooth_double(bits):
    """Doubles a bitmap, rounding its stair steps: a corner between two set neighbours that
    meet diagonally is filled, one between two clear ones is cut."""
    h, w = len(bits), len(bits[0])
    at = lambda x, y: bits[y][x] if 0 <= x < w and 0 <= y < h else False
    out = [[False] * (2 * w) for _ in range(2 * h)]
    for y in range(h):
        for x in range(w):
            p = at(x, y)
            up, right, left, down = at(x, y - 1), at(x + 1, y), at(x - 1, y), at(x, y + 1)
            out[2 * y][2 * x] = up if (left == up and left != down and up != right) else p
            out[2 * y][2 * x + 1] = right if (up == right and up != left and right != down) else p
            out[2 * y + 1][2 * x] = left if (down == left and down != right and left != up) else p
            out[2 * y + 1][2 * x + 1] = down if (right == down and right != up and down != left) else p
    return out


def dilate(mask, steps):
    h, w = len(mask), len(mask[0])
    for _ in range(steps):
        mask = [[any(mask[j][i] for j in range(max(0, y - 1), min(h, y + 2))
                     for i in range(max(0, x - 1), min(w, x + 2)))
                 for x in range(w)] for y in range(h)]
    return mask


def logo(font_path):
    canvas = Canvas(LOGO_W, LOGO_H)
    # Mountains behind the name (points as pixel x, monitor line), snow on the peaks.
    def lines(points):
        return [(x, 2 * y) for x, y in points]

    canvas.polygon(lines([(0, 64), (0, 30), (22, 18), (40, 26), (70, 6), (100, 22), (124, 14),
                          (150, 28), (184, 4), (214, 20), (236, 12), (256, 22), (256, 64)]),
                   DARK_BLUE)
    canvas.polygon(lines([(0, 64), (0, 40), (30, 30), (56, 38), (92, 26), (130, 38),
                          (168, 30), (206, 40), (238, 32), (256, 36), (256, 64)]), MID_BLUE)
    # Snow on the far peaks: the top of each, down to a ragged line, where the far range
    # still shows.
    for px, py, depth in ((70, 6, 7), (184, 4, 8), (124, 14, 4), (236, 12, 4), (22, 18, 4)):
        for y in range(py, py + depth + 2):
            for x in range(max(0, px - 4 * depth), min(LOGO_W, px + 4 * depth)):
                ragged = depth + (1 if (x // 3) % 2 else 0) - abs(x - px) // 10
                if y - py < ragged and canvas.pixels[y][x] == DARK_BLUE:
                    canvas.pixels[y][x] = PALE
    # The scene fades into the black of the title screen at its sides and foot: nothing of it
    # outside a rounded frame, so no hard edge of the picture shows.
    for y in range(LOGO_H):
        for x in range(LOGO_W):
            dx, dy = (x + 0.5 - 128) / 128.0, (2 * y + 1 - 52) / 76.0
            if dx ** 4 + dy ** 4 > 1.0:
                canvas.pixels[y][x] = BLACK
    # The name, its letters doubled and smoothed, slanted forward, over a black shadow and in
    # a white rim: red above the middle, dark red below.
    letters = {k: smooth_double(v) for k, v in font_letters(font_path).items()}
    top, height, pitch, left, slant = 22, 24, 30, 5, 0.42
    mask = [[False] * LOGO_W for _ in range(LOGO_H)]
    for i, letter in enumerate(NAME):
        bits = letters[letter]
        for y in range(height):
            shift = int(round(slant * (height - 1 - y)))
            for x in range(26):
                if bits[y][min(21, x * 22 // 26)]:
                    mask[top + y][left + i * pitch + shift + x] = True
    rim = dilate(mask, 1)
    shadow = [[rim[y - 2][x - 3] if y >= 2 and x >= 3 else False for x in range(LOGO_W)]
              for y in range(LOGO_H)]
    pixels = canvas.pixels
    for y in range(LOGO_H):
        for x in range(LOGO_W):
            if shadow[y][x]:
                pixels[y][x] = BLACK
            if rim[y][x]:
                pixels[y][x] = WHITE
            if mask[y][x]:
                pixels[y][x] = RED if y < top + height // 2 else DARK_RED
    # A ski track curving across the foot of the hills.
    for x in range(LOGO_W):
        y = int(round(54 + 3 * math.sin(x / 40.0)))
        for line, colour in ((y, WHITE), (y + 1, GREY)):
            if pixels[line][x] == MID_BLUE:
                pixels[line][x] = colour
    return pixels


def hex_row(row):
    return ''.join('.' if v == 0 else '0123456789ABCDEF'[v] for v in row)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'assets', 'images.art')
    lines = [
        '; TALMORIX.C64: the game\'s pictures, 64 x 16 pixels a character in 16 colours, one',
        '; hex digit a pixel (. is colour 0). Written by tools/make_images.py; edit that instead.',
        ';   1..31   the skier for sideways steps -15 (hard left) .. 15 (hard right); the race',
        ';           stamps plane 0 alone, so every colour of the figure is odd',
        ';  32..47   the title logo, 256 x 64 pixels in four rows of four pieces',
        'bfnt depth 3 size 64x16 codes 0..47',
        'palette title',
        '',
    ]
    # The right-hand poses are the left-hand ones mirrored, so both sides match dot for dot.
    poses = {step: skier(step) for step in range(-15, 1)}
    for step in range(1, 16):
        poses[step] = [list(reversed(row)) for row in poses[-step]]
    for step in range(-15, 16):
        lines.append('glyph %d skier, step %d' % (step + 16, step))
        lines.extend(hex_row(r) for r in poses[step])
        lines.append('')
    lines.append('tiles 32 4x4 title logo')
    lines.extend(hex_row(r) for r in logo(os.path.join(root, 'assets', 'font.art')))
    with open(target, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
