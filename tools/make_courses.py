#!/usr/bin/env python3
"""Writes the course maps of assets/courses/ (and their index, TALMORIX.PRF).

    python3 tools/make_courses.py [--kinds KINDS] [FOLDER]

Each course follows an intended line, a smooth curve of the skier's x from row to row; the
walls, barriers, trees, gates and flags are placed around it and never on it, so a skier who
follows the line gets through. `talmorix-pack check-map` checks every map the same way
independently. The same seed gives the same maps.

What each object letter covers at snow level, and which letters come in pairs, is the race's
own table of course object kinds, which the build writes out as KINDS (by default
build/course_kinds.json, from `talmorix-pack kinds`).
"""
import json
import math
import os
import random
import sys

COLUMNS = 40
UNITS = 16            # world units a map column
RIGHT_EDGE = 639

# Filled in from the kinds file by load_kinds: what each letter covers at snow level,
# relative to its anchor (None: it hangs above the snow); the letters of a pair, which on an
# odd row take the figure of the letter after them; and the second letters of the pairs,
# whose own figure shows on even rows only and which are kept to those.
FOOTPRINT = {}
PAIRED = set()
EVEN_ONLY = set()


def load_kinds(path):
    with open(path) as source:
        kinds = json.load(source)['kinds']
    for kind in kinds:
        letter, footprint = kind['letter'], kind['footprint']
        FOOTPRINT[letter] = None if footprint is None else tuple(footprint)
        if kind['pairing'] != 'alone':
            PAIRED.add(letter)
        if kind['pairing'] == 'second':
            EVEN_ONLY.add(letter)


def figure(letter, row):
    """The letter whose figure the race draws for `letter` on map row `row`."""
    if letter in PAIRED and row % 2 == 1:
        return chr(ord(letter) + 1)
    return letter


class Row:
    def __init__(self, index, line, keep):
        self.index, self.line, self.keep = index, line, keep
        self.cells = [' '] * COLUMNS
        self.blocked = []

    def free(self, column):
        return 0 <= column < COLUMNS and self.cells[column] == ' '

    def span(self, letter, column):
        shape = FOOTPRINT[figure(letter, self.index)]
        if shape is None:
            return None
        return (UNITS * column + shape[0], UNITS * column + shape[1])

    def clear_of_line(self, letter, column):
        span = self.span(letter, column)
        if span is None:
            return True
        return span[1] < self.line - self.keep or span[0] > self.line + self.keep

    def put(self, letter, column, force=False):
        """Places a letter unless the cell is taken, it would stand on the line, or the letter
        would take another figure on this row."""
        if not self.free(column):
            return False
        if letter in EVEN_ONLY and self.index % 2 == 1:
            return False
        if not force and not self.clear_of_line(letter, column):
            return False
        self.cells[column] = letter
        return True

    def text(self):
        return ''.join(self.cells)


class Course:
    """Rows built one by one along the line; `keep` is the half width kept free around it."""

    def __init__(self, seed, keep, start=320):
        self.random = random.Random(seed)
        self.rows = []
        self.keep = keep
        self.x = float(start)

    def steer(self, target, rate):
        """Moves the line toward `target` by at most `rate` units this row."""
        delta = max(-rate, min(rate, target - self.x))
        self.x += delta

    def new_row(self, left=0, right=39, white=False):
        r = Row(len(self.rows), int(round(self.x)), self.keep)
        lo = UNITS * left + self.keep
        hi = UNITS * right - self.keep
        r.line = int(round(min(max(self.x, lo), hi)))
        self.x = r.line
        even = r.index % 2 == 0
        r.put('B' if white and even else 'A', left, force=True)
        r.put('D' if white and even else 'C', right, force=True)
        self.rows.append(r)
        return r

    def scatter(self, r, letters, count, left=1, right=38):
        for _ in range(count):
            letter = self.random.choice(letters)
            r.put(letter, self.random.randint(left, right))

    def lines(self, title):
        return [title] + [r.text() for r in self.rows]


def weave(course, rows, centre, amplitude, period, rate, phase=0.0):
    """Yields the row numbers of a stretch whose line swings about `centre`."""
    for k in range(rows):
        target = centre + amplitude * math.sin(2 * math.pi * k / period + phase)
        course.steer(target, rate)
        yield k


def arch(course, r, letters='K', step=3):
    """A banner hung across the course between two wall ends."""
    for c in range(2, COLUMNS - 2, step):
        r.put(letters[(c // step) % len(letters)], c)


def quiet(course, rows, left=0, right=39):
    for _ in range(rows):
        course.new_row(left, right)


def flag_gate(r, spare=0):
    """Two flags on poles just outside the kept width either side of the line, `spare` more
    units apart."""
    # T's pole stands 6..7 units left of its anchor, U's 6..7 units right of it.
    r.put('T', (r.line - r.keep - spare + 5) // UNITS)
    r.put('U', -((-(r.line + r.keep + spare - 5)) // UNITS))


def closing_row(r, left=0, right=39):
    """Low barriers across the whole row between the walls but for the kept width round the
    line, left-reaching ones on the even columns and right-reaching ones on the odd: an
    object is drawn only while its anchor is on the screen, and with an anchor every 16 units
    some barrier drawn covers the snow line under the skier out to both sides of the screen,
    however near the row has come. A skier who runs into it sees no snow and is pushed to
    the right, as far as the right wall, and stands there for good."""
    for c in range(left + 1, right):
        r.put('E' if c % 2 == 0 else 'G', c)


class Closings:
    """Rows closed across but for a gap round the line, and the line's way to each gap.

    `plan` maps a stretch's row number to the x of its gap; the line heads for the next gap
    `lead` rows before it is needed, at the stretch's own rate, and holds it till the row."""

    def __init__(self, plan, rate, hold=8):
        self.plan, self.rate, self.hold = dict(plan), rate, hold

    def target(self, course, k, wanted):
        ahead = [j for j in self.plan if j >= k]
        if not ahead:
            return wanted
        j = min(ahead)
        gap = self.plan[j]
        rows_needed = abs(gap - course.x) / self.rate + self.hold
        return gap if j - k <= rows_needed else wanted

    def close(self, r, k, left=0, right=39):
        """Closes row k if it is one of the plan's, and tells whether it is or comes before
        the first: up to the first closed row nothing stands near the fall line, so that a
        skier who never steers meets it where the start put them."""
        if k in self.plan:
            closing_row(r, left, right)
            return True
        return k < min(self.plan)

    def thin(self, k, count):
        """Fewer scattered objects in the rows on the course together with a closed row, which
        takes some 36 of the race's 100 object slots."""
        near = any(abs(j - k) < 13 for j in self.plan)
        return count // 2 if near else count


def alternate(first, every, count, margin, walls=lambda k: (0, 39), stops=2):
    """Gaps from the left wall to the right and back in turn, `stops` steps each way,
    `margin` units in from a wall at the ends, the first by the left: no skier who never
    steers gets by the first (a skier stopped at a closed row is pushed to the right).
    `walls` gives the columns of a stretch's walls at its row k."""
    plan = {}
    for i in range(count):
        k = first + every * i
        left, right = walls(k)
        low, high = UNITS * left + margin, UNITS * right - margin
        step = i % (2 * stops)
        step = step if step <= stops else 2 * stops - step
        plan[k] = low + (high - low) * step // stops
    return plan


# ---- the courses ---------------------------------------------------------------------------

def bunny():
    c = Course(seed=11, keep=96)
    quiet(c, 4)
    arch(c, c.new_row())
    quiet(c, 6)
    closed = Closings(alternate(40, 80, 3, 130), 6)
    for k in range(230):
        c.steer(closed.target(c, k, 320 + 70 * math.sin(2 * math.pi * k / 120)), 6)
        r = c.new_row()
        if closed.close(r, k):
            continue
        if k % 18 == 9:
            flag_gate(r, 16)
        if k % 5 == 0:
            c.scatter(r, 'QS', 1, 1, 7)
            c.scatter(r, 'QS', 1, 32, 38)
    quiet(c, 6)
    arch(c, c.new_row())
    quiet(c, 4)
    return 'BUNNY.MAP', 'BUNNY HILL', c


def meadow():
    c = Course(seed=23, keep=72)
    quiet(c, 4)
    arch(c, c.new_row(), 'I', 2)
    quiet(c, 6)
    closed = Closings(alternate(36, 55, 5, 110), 8)
    for k in range(300):
        c.steer(closed.target(c, k, 320 + 150 * math.sin(2 * math.pi * k / 160)), 8)
        r = c.new_row()
        if closed.close(r, k):
            continue
        c.scatter(r, 'QQQT', 2)
        if k % 25 == 12:
            c.scatter(r, 'R', 2, 4, 35)
        if k % 40 == 20:
            arch(c, r, 'IK', 3)
    quiet(c, 6)
    arch(c, c.new_row(), 'K')
    quiet(c, 4)
    return 'MEADOW.MAP', 'PINE MEADOW', c


def slalom():
    c = Course(seed=37, keep=56)
    quiet(c, 4)
    arch(c, c.new_row(), 'K')
    quiet(c, 6)
    closed = Closings(alternate(41, 56, 7, 100), 10)
    side = 1
    for k in range(420):
        if k % 14 == 0:
            side = -side
        c.steer(closed.target(c, k, 320 + side * 150), 10)
        r = c.new_row()
        if closed.close(r, k):
            continue
        if k % 14 == 7:
            # a gate of flags around the line, a hanging flag over it
            flag_gate(r)
            r.put('S', int(round(r.line / UNITS)), force=True)
        if k % 14 in (3, 4) and r.index % 2 == 0:
            # low barriers from the wall on the side away from the line
            if side > 0:
                for col in (4, 8):
                    r.put('F' if k % 2 else 'E', col)
            else:
                for col in (35, 31):
                    r.put('H' if k % 2 else 'G', col)
        if k % 3 == 0:
            c.scatter(r, 'Q', 1, 1, 6)
            c.scatter(r, 'Q', 1, 33, 38)
    quiet(c, 6)
    arch(c, c.new_row(), 'K')
    quiet(c, 4)
    return 'SLALOM.MAP', 'RED FLAG SLALOM', c


def canyon_narrow(k):
    """How many columns each wall of the canyon stands in at its row k: the walls close in
    and open out again in long waves."""
    return int(round(7 * (1 - math.cos(2 * math.pi * k / 160)) / 2))


def canyon():
    c = Course(seed=41, keep=44)
    quiet(c, 4)
    arch(c, c.new_row(), 'L')
    quiet(c, 6)
    closed = Closings(alternate(25, 75, 8, 90, lambda k: (canyon_narrow(k), 39 - canyon_narrow(k))),
                      14)
    width = 0
    for k in range(640):
        narrow = canyon_narrow(k)
        left, right = narrow, 39 - narrow
        white = (k // 80) % 2 == 1
        c.steer(closed.target(c, k, 320 + (right - left - 14) * 5 * math.sin(2 * math.pi * k / 53)),
                14)
        r = c.new_row(left, right, white)
        if narrow != width:
            # where the walls step in or out, a post marks the wall's end, in grey or white
            grey = r.index % 2 == 1 or narrow > width
            r.put('M' if grey else 'N', left + 1)
            r.put('O' if grey else 'P', right - 1)
            width = narrow
        if closed.close(r, k, left, right):
            continue
        if k % 16 == 7:
            for col in range(left + 4, right, 4):
                r.put('E', col)
        if k % 16 == 15:
            for col in range(right - 4, left, -4):
                r.put('G', col)
        if k % 60 == 30:
            arch(c, r, 'JK' if r.index % 2 == 0 else 'IK', 3)
    quiet(c, 6)
    arch(c, c.new_row(), 'L')
    quiet(c, 4)
    return 'CANYON.MAP', 'ICE CANYON', c


def forest():
    c = Course(seed=53, keep=36)
    quiet(c, 4)
    arch(c, c.new_row(), 'K')
    quiet(c, 6)
    closed = Closings(alternate(30, 60, 15, 90, stops=4), 16)
    for k in range(900):
        c.steer(closed.target(c, k, 320 + 200 * math.sin(2 * math.pi * k / 110)), 16)
        r = c.new_row()
        if closed.close(r, k):
            continue
        c.scatter(r, 'QQQQR', closed.thin(k, 4))
        if k % 45 == 22:
            c.scatter(r, 'TU', 2)
    quiet(c, 6)
    arch(c, c.new_row(), 'K')
    quiet(c, 4)
    return 'FOREST.MAP', 'BLACK FOREST', c


def descent_walls(k):
    return (6, 33) if (k // 180) % 4 == 1 else (0, 39)


def descent():
    c = Course(seed=67, keep=28)
    quiet(c, 4)
    arch(c, c.new_row(), 'K')
    quiet(c, 6)
    # Closed rows in the forests and the open stretches; the canyon's barriers and the flag
    # slalom's gates ask enough of their own.
    plan = alternate(30, 45, 41, 80, stops=4)
    closed = Closings({k: x for k, x in plan.items() if (k // 180) % 4 in (0, 3)}, 20)
    for k in range(1860):
        part = (k // 180) % 4
        left, right = descent_walls(k)
        if part == 0:      # a tight forest
            c.steer(closed.target(c, k, 320 + 210 * math.sin(2 * math.pi * k / 70)), 20)
            r = c.new_row()
            if not closed.close(r, k):
                c.scatter(r, 'QQQR', closed.thin(k, 4))
        elif part == 1:    # a narrow canyon with barriers
            c.steer(closed.target(c, k, 320 + 100 * math.sin(2 * math.pi * k / 40)), 20)
            r = c.new_row(left, right, (k // 20) % 2 == 0)
            if closed.close(r, k, left, right):
                continue
            if k % 8 == 0:
                for col in range(left + 4, right, 4):
                    r.put('F' if r.index % 2 == 0 else 'E', col)
            if k % 8 == 4:
                for col in range(right - 4, left, -4):
                    r.put('H' if r.index % 2 == 0 else 'G', col)
        elif part == 2:    # a flag slalom between gates
            c.steer(closed.target(c, k, 320 + 230 * math.sin(2 * math.pi * k / 36)), 22)
            r = c.new_row()
            if closed.close(r, k):
                continue
            if k % 6 == 0:
                flag_gate(r)
                r.put('S', int(round(r.line / UNITS)), force=True)
            c.scatter(r, 'RQ', closed.thin(k, 2))
        else:              # an open fast stretch under banners
            c.steer(closed.target(c, k, 320 + 120 * math.sin(2 * math.pi * k / 90)), 16)
            r = c.new_row()
            if closed.close(r, k):
                continue
            if k % 30 == 15:
                arch(c, r, 'KI' if r.index % 2 else 'LJ', 3)
            c.scatter(r, 'QT', 1)
    quiet(c, 6)
    arch(c, c.new_row(), 'K')
    quiet(c, 4)
    return 'DESCENT.MAP', 'THE LONG DESCENT', c


COURSES = [bunny, meadow, slalom, canyon, forest, descent]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    args = sys.argv[1:]
    kinds = os.path.join(root, 'build', 'course_kinds.json')
    if args[:1] == ['--kinds'] and len(args) >= 2:
        kinds, args = args[1], args[2:]
    if len(args) > 1 or args[:1] == ['--kinds']:
        sys.exit('usage: make_courses.py [--kinds KINDS] [FOLDER]')
    folder = args[0] if args else os.path.join(root, 'assets', 'courses')
    try:
        load_kinds(kinds)
    except (OSError, ValueError, KeyError, TypeError) as error:
        sys.exit(f'make_courses.py: cannot read the course object kinds from {kinds} ({error});'
                 ' build the project first, or give --kinds')
    os.makedirs(folder, exist_ok=True)
    index = ['; TALMORIX.PRF: the course index. One course map file a line, in the order the',
             '; course selection offers them, easiest first; lines beginning with ";" are notes.']
    for make in COURSES:
        name, title, course = make()
        with open(os.path.join(folder, name), 'w') as out:
            out.write('\n'.join(course.lines(title)) + '\n')
        index.append(name)
    with open(os.path.join(folder, 'TALMORIX.PRF'), 'w') as out:
        out.write('\n'.join(index) + '\n')


if __name__ == '__main__':
    main()
