#!/usr/bin/env python3
"""Writes the example working folders examples/powiat and examples/bledy.

The folder imitates a typical job: the old local cadastral system of a
municipality (primary list xy1) has to be brought into the national grid
"2000", zone 7 (secondary list xy2; x northing about 5 750 000 m, y easting
about 7 450 000 m).  About 25 points of the horizontal network are known in
both systems; they are the control points.

Model of the data (all units metres):
  * the local system is the national grid shifted, rotated by ALPHA_DEG,
    scaled by 1 + SCALE_PPM * 1e-6 and bent by smooth local distortions of a
    few centimetres (old field work, adjusted in pieces);
  * the national coordinates of the control points carry a measurement noise
    of NOISE_M (standard deviation per coordinate);
  * local coordinates are written with 2 decimals, national ones with 3.

The output is deterministic: the random generator has a fixed seed, and the
same Python 3 always writes the same bytes.  Standard library only.

examples/bledy is a small folder cut from the same data with typical faults
of a coordinate list, to show what the run logs in err.tra.

Usage:  python3 examples/generuj_przyklad.py [EXAMPLES_FOLDER]
        (default: the folder of this script; writes powiat/ and bledy/ in it)
"""

import math
import os
import random
import sys

SEED = 20061
POINT_COUNT = 2000          # every point of xy1, control points included
ALPHA_DEG = 3.71825         # rotation of the local system
SCALE_PPM = 312.0           # scale difference of the local system
NOISE_M = 0.012             # noise of the control points in the national grid
LOCAL_MIN, LOCAL_MAX = 1000.0, 6000.0

# Where the centre of the local system (3500, 3500) lies in the national grid.
CENTRE_LOCAL = (3500.0, 3500.0)
CENTRE_GRID = (5750412.386, 7449763.215)

# The control points: numbers of the horizontal network as they were given
# in the old operat and in the national catalogue.
CONTROL_NAMES = [
    "101", "102", "103", "104", "105", "106", "107", "108", "109",
    "110", "111", "112",
    "P12", "P15", "P21", "P24", "P33",
    "8011", "8012", "8015", "8017",
    "5712/04", "5712/09", "7413-0214", "7413-0218",
]

# Points of the national grid near the object that the local list does not
# hold; they sit in xy2 and are ignored by the matching.
FOREIGN_NAMES = ["7413-0301", "7413-0305", "P41", "5712/15"]


def distortion(x, y):
    """Local distortion of the old system at (x, y): a few centimetres,
    varying smoothly over a few kilometres."""
    u = (x - LOCAL_MIN) / 4100.0
    v = (y - LOCAL_MIN) / 2900.0
    dx = 0.034 * math.sin(2 * math.pi * u + 0.7) + 0.018 * math.cos(2 * math.pi * v)
    dy = 0.027 * math.cos(2 * math.pi * u - 0.4) + 0.022 * math.sin(2 * math.pi * v + 1.3)
    return dx, dy


def local_to_grid(x, y):
    """True position in the national grid of a point whose (undistorted)
    local coordinates are x, y (x northing, y easting in both systems)."""
    a = math.radians(ALPHA_DEG)
    m = 1.0 + SCALE_PPM * 1e-6
    dx, dy = x - CENTRE_LOCAL[0], y - CENTRE_LOCAL[1]
    gx = CENTRE_GRID[0] + m * (dx * math.cos(a) - dy * math.sin(a))
    gy = CENTRE_GRID[1] + m * (dx * math.sin(a) + dy * math.cos(a))
    return gx, gy


def inside(x, y):
    return LOCAL_MIN <= x <= LOCAL_MAX and LOCAL_MIN <= y <= LOCAL_MAX


def detail_positions(rng, count):
    """Positions of the detail points: most in a few built-up areas along
    which parcels lie, the rest scattered over fields."""
    villages = [(rng.uniform(1500, 5500), rng.uniform(1500, 5500), rng.uniform(150, 400))
                for _ in range(9)]
    out = []
    while len(out) < count:
        if rng.random() < 0.75:
            cx, cy, spread = rng.choice(villages)
            x, y = rng.gauss(cx, spread), rng.gauss(cy, spread)
        else:
            x, y = rng.uniform(LOCAL_MIN, LOCAL_MAX), rng.uniform(LOCAL_MIN, LOCAL_MAX)
        if inside(x, y):
            out.append((x, y))
    return out


def control_positions(rng, count):
    """The network points, spread evenly: a jittered 5 x 5 grid."""
    side = math.ceil(math.sqrt(count))
    step = (LOCAL_MAX - LOCAL_MIN) / side
    cells = [(i, j) for i in range(side) for j in range(side)]
    rng.shuffle(cells)
    out = []
    for i, j in cells[:count]:
        x = LOCAL_MIN + (i + rng.uniform(0.2, 0.8)) * step
        y = LOCAL_MIN + (j + rng.uniform(0.2, 0.8)) * step
        out.append((x, y))
    return out


def detail_names(rng, count):
    """Point numbers of the detail survey: boundary points 1001..., points of
    parcels written as parcel/point (2011/3), building corners B17, and
    points of the map sheets written as sheet-number (12-0451)."""
    names = []
    n = 1001
    while len(names) < count * 0.45:
        names.append(str(n))
        n += 1 if rng.random() < 0.9 else rng.randint(2, 6)
    parcel = 2001
    while len(names) < count * 0.75:
        for k in range(1, rng.randint(3, 7)):
            names.append("%d/%d" % (parcel, k))
        parcel += rng.randint(1, 3)
    b = 1
    while len(names) < count * 0.88:
        names.append("B%d" % b)
        b += 1
    sheet, k = 12, 401
    while len(names) < count:
        names.append("%d-%04d" % (sheet, k))
        k += 1
        if rng.random() < 0.02:
            sheet, k = sheet + 1, 1
    return names[:count]


def fmt_local(name, x, y, extra=""):
    return "%-10s %10.2f %10.2f%s" % (name, x, y, extra)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    examples = sys.argv[1] if len(sys.argv) > 1 else here
    rng = random.Random(SEED)

    ncontrol = len(CONTROL_NAMES)
    controls = control_positions(rng, ncontrol)
    details = detail_positions(rng, POINT_COUNT - ncontrol)
    dnames = detail_names(rng, POINT_COUNT - ncontrol)
    assert len(set(dnames)) == len(dnames)
    assert not set(dnames) & set(CONTROL_NAMES + FOREIGN_NAMES)

    # The primary list: detail points in survey order, the control points
    # standing among them where the surveyor measured them.
    rows = [(name, x, y, False) for name, (x, y) in zip(dnames, details)]
    for name, (x, y) in zip(CONTROL_NAMES, controls):
        rows.insert(rng.randrange(len(rows) + 1), (name, x, y, True))

    lines1 = []
    for name, x, y, is_control in rows:
        dx, dy = distortion(x, y)
        extra = ""
        r = rng.random()
        if is_control and r < 0.4:
            extra = "   1"                       # code of the mark: stone
        elif not is_control and r < 0.03:
            extra = "  " + rng.choice(["ZS", "ZN", "PL", "RB"])   # boundary mark code
        lines1.append(fmt_local(name, x + dx, y + dy, extra))

    # The secondary list: the national grid points as the resource exported
    # them, from west to east, some with a height, plus a few points outside
    # the object.
    grid_rows = []
    for name, (x, y) in zip(CONTROL_NAMES, controls):
        gx, gy = local_to_grid(x, y)
        grid_rows.append((name, gx + rng.gauss(0, NOISE_M), gy + rng.gauss(0, NOISE_M)))
    for name in FOREIGN_NAMES:
        x = rng.choice([rng.uniform(-1500, 500), rng.uniform(6500, 8500)])
        y = rng.uniform(0, 7000)
        gx, gy = local_to_grid(x, y)
        grid_rows.append((name, gx, gy))
    grid_rows.sort(key=lambda r: r[2])

    lines2 = []
    for name, gx, gy in grid_rows:
        extra = ""
        if rng.random() < 0.3:
            extra = "\t%.2f" % rng.uniform(128.0, 164.0)   # height above sea level
        lines2.append("%s\t%.3f\t%.3f%s" % (name, gx, gy, extra))

    # xy1 comes from a Linux field computer (LF), xy2 from the national
    # resource exported on Windows (CR LF).
    powiat = os.path.join(examples, "powiat")
    write_list(os.path.join(powiat, "xy1"), lines1, "\n")
    write_list(os.path.join(powiat, "xy2"), lines2, "\r\n")
    print("%s: xy1 %d punktów, xy2 %d punktów (%d wspólnych)"
          % (powiat, len(lines1), len(lines2), ncontrol))

    write_faulty_folder(os.path.join(examples, "bledy"), lines1, lines2)


def write_list(path, lines, line_end):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline=line_end, encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def write_faulty_folder(folder, lines1, lines2):
    """A small folder cut from the example, with the faults that typically
    spoil a list: a point measured twice, typing errors in a coordinate,
    decimal commas, and a control point written in another letter case."""
    keep2 = ["104", "109", "P15", "108", "P24", "110", "101", "P12", "7413-0301"]
    sec = [l for l in lines2 if l.split()[0] in keep2]
    control = set(keep2)
    prim = [l for l in lines1 if l.split()[0] in control]
    prim += [l for l in lines1 if l.split()[0] not in control][:30]
    prim.sort(key=lambda l: (not l.split()[0].isdigit(), l.split()[0].zfill(8)))

    def replace(lines, name, text):
        i = next(k for k, l in enumerate(lines) if l.split()[0] == name)
        lines[i] = text(lines[i].split())

    details = [l.split()[0] for l in prim if l.split()[0] not in control]
    # The same boundary point measured twice, 3 cm apart.
    first = next(l for l in prim if l.split()[0] == details[5]).split()
    prim.insert(prim.index(next(l for l in prim if l.split()[0] == details[13])),
                "%-10s %10.2f %10.2f" % (first[0], float(first[1]) + 0.03, float(first[2]) - 0.01))
    # Typing errors: a letter O for a zero, a stray letter after the number.
    replace(prim, details[8], lambda f: "%-10s %10s %10s" % (f[0], f[1][:-1] + "O", f[2]))
    replace(prim, details[17], lambda f: "%-10s %10s %10s" % (f[0], f[1], f[2] + "a"))
    # Decimal commas: read as x = the whole metres, y = the centimetres.
    replace(prim, details[22], lambda f: "%-10s %10s %10s" % (f[0], f[1].replace(".", ","), f[2].replace(".", ",")))
    # The control point P12 written in small letters: it is no common point.
    replace(prim, "P12", lambda f: "%-10s %10s %10s" % ("p12", f[1], f[2]))
    # A control point given twice in the secondary list (from two sources).
    f = next(l for l in sec if l.split()[0] == "110").split("\t")
    sec.append("%s\t%.3f\t%s" % (f[0], float(f[1]) + 0.004, f[2]))

    write_list(os.path.join(folder, "xy1"), prim, "\n")
    write_list(os.path.join(folder, "xy2"), sec, "\r\n")
    print("%s: xy1 %d wierszy, xy2 %d wierszy (z błędami)" % (folder, len(prim), len(sec)))


if __name__ == "__main__":
    main()
