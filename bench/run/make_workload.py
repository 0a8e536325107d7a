#!/usr/bin/env python3
"""Writes one benchmark workload: a working folder with xy1 and xy2, plus the
inputs of the reference transformation with gdaltransform.

Workloads (all with 200 000 points in xy1):
  W1, W2  1 000 of the points are control points; xy2 holds those 1 000 and
          1 000 further points of the national grid that xy1 does not hold
          (W1 is run with the conformal model of degree 1, W2 with the general
          polynomial of degree 9; the data are the same).
  W3      every point is a control point: xy2 holds all 200 000.
  W3N     as W3 without the smooth distortion of the old system: the grid
          coordinates differ from the conformal model only by their 1 cm
          noise, so that the tests find the few points that chance makes
          suspect (about one in a thousand at the level 0.001) and data
          snooping has its work to do.

The data imitate a county-wide local cadastral system (coordinates 1 000 to
21 000 m, 2 decimals, LF line ends, blank-aligned columns, now and then a
code after y) that is brought into the national grid "2000", zone 7 (x about
5 750 000 m, y about 7 450 000 m, 3 decimals, tab-separated, CR LF, now and
then a height after y).  The local system is rotated by a few degrees
against the grid, scaled by a few hundred ppm and bent by smooth distortions
of a few centimetres; the grid coordinates of the control points carry 1 cm
noise.  xy2 lists its points from west to east, so the control points come
in a different order than in xy1.  No repeated number, no invalid text.

Files written into OUT:
  xy1, xy2        the working folder of the run
  gcp_args        the gdaltransform arguments, one per line:
                  -order 1, then -gcp x1 y1 x2 y2 for every control point;
                  for W3 only for every 200th of them (1 000 GCPs): the
                  command line of gdaltransform is read in time quadratic in
                  the number of its arguments (also through --optfile), and
                  200 000 GCPs, a million arguments, would not fit the
                  argument space of a process anyway
  gdal_in         "x y" of every point of xy1, in xy1 order (its stdin)
  names           the point names of xy1, in the same order

Deterministic: fixed seed per workload, standard library only.
Usage: make_workload.py W1|W2|W3|W3N OUT
"""

import math
import os
import random
import sys

# The point numbers are written as in the example folder.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
from generuj_przyklad import detail_names  # noqa: E402

POINTS = 200_000
SEEDS = {"W1": 41, "W2": 41, "W3": 43, "W3N": 43}
ALPHA_DEG = -2.48613
SCALE_PPM = 287.0
NOISE_M = 0.010
LOCAL_MIN, LOCAL_MAX = 1000.0, 21000.0
CENTRE_LOCAL = (11000.0, 11000.0)
CENTRE_GRID = (5751873.412, 7452196.538)


def distortion(x, y):
    """Local distortion of the old system, a few centimetres, smooth over
    some kilometres."""
    u = (x - LOCAL_MIN) / 6300.0
    v = (y - LOCAL_MIN) / 4700.0
    dx = 0.041 * math.sin(2 * math.pi * u + 0.3) + 0.017 * math.cos(2 * math.pi * v - 0.9)
    dy = 0.029 * math.cos(2 * math.pi * u + 1.1) + 0.024 * math.sin(2 * math.pi * v)
    return dx, dy


def local_to_grid(x, y, _c=math.cos(math.radians(ALPHA_DEG)),
                  _s=math.sin(math.radians(ALPHA_DEG)), _m=1.0 + SCALE_PPM * 1e-6):
    dx, dy = x - CENTRE_LOCAL[0], y - CENTRE_LOCAL[1]
    return (CENTRE_GRID[0] + _m * (dx * _c - dy * _s),
            CENTRE_GRID[1] + _m * (dx * _s + dy * _c))


def detail_positions(rng, count):
    """Mostly built-up areas (villages along which parcels lie), the rest
    scattered."""
    villages = [(rng.uniform(2000, 20000), rng.uniform(2000, 20000), rng.uniform(200, 900))
                for _ in range(60)]
    out = []
    while len(out) < count:
        if rng.random() < 0.8:
            cx, cy, spread = villages[rng.randrange(len(villages))]
            x, y = rng.gauss(cx, spread), rng.gauss(cy, spread)
        else:
            x, y = rng.uniform(LOCAL_MIN, LOCAL_MAX), rng.uniform(LOCAL_MIN, LOCAL_MAX)
        if LOCAL_MIN <= x <= LOCAL_MAX and LOCAL_MIN <= y <= LOCAL_MAX:
            out.append((x, y))
    return out


def network_positions(rng, count):
    """Points of the horizontal network, spread evenly: a jittered grid."""
    side = math.ceil(math.sqrt(count))
    step = (LOCAL_MAX - LOCAL_MIN) / side
    cells = [(i, j) for i in range(side) for j in range(side)]
    rng.shuffle(cells)
    return [(LOCAL_MIN + (i + rng.uniform(0.15, 0.85)) * step,
             LOCAL_MIN + (j + rng.uniform(0.15, 0.85)) * step) for i, j in cells[:count]]


def write_lines(path, lines, line_end):
    with open(path, "w", newline=line_end, encoding="ascii") as f:
        f.write("\n".join(lines))
        f.write("\n")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in SEEDS:
        sys.exit("usage: make_workload.py W1|W2|W3|W3N OUT")
    kind, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(SEEDS[kind])

    if kind in ("W3", "W3N"):
        control_count, foreign_count = POINTS, 0
        positions = detail_positions(rng, POINTS)
        names = detail_names(rng, POINTS)
        is_control = [True] * POINTS
    else:
        control_count, foreign_count = 1000, 1000
        network = network_positions(rng, control_count + foreign_count)
        details = detail_positions(rng, POINTS - control_count)
        dnames = detail_names(rng, POINTS - control_count)
        cnames = ["7413-%04d" % (i + 1) for i in range(control_count)]
        # The network points stand among the detail points where they were
        # measured.
        slots = sorted(rng.sample(range(POINTS), control_count))
        names, positions, is_control = [], [], []
        di = ci = 0
        for i in range(POINTS):
            if ci < control_count and slots[ci] == i:
                names.append(cnames[ci]); positions.append(network[ci]); is_control.append(True)
                ci += 1
            else:
                names.append(dnames[di]); positions.append(details[di]); is_control.append(False)
                di += 1
    assert len(set(names)) == POINTS and all(len(n) <= 16 for n in names)

    codes = ["ZS", "ZN", "PL", "RB", "1"]
    lines1, gdal_in, x1text = [], [], {}
    for name, (x, y), ctl in zip(names, positions, is_control):
        dx, dy = distortion(x, y) if kind != "W3N" else (0.0, 0.0)
        xs, ys = "%.2f" % (x + dx), "%.2f" % (y + dy)
        line = "%-12s %11s %11s" % (name, xs, ys)
        if rng.random() < 0.03:
            line += "  " + codes[rng.randrange(len(codes))]
        lines1.append(line)
        gdal_in.append(xs + " " + ys)
        if ctl:
            x1text[name] = (xs, ys)

    grid = []
    for name, (x, y), ctl in zip(names, positions, is_control):
        if ctl:
            gx, gy = local_to_grid(x, y)
            grid.append((name, gx + rng.gauss(0, NOISE_M), gy + rng.gauss(0, NOISE_M)))
    if foreign_count:
        for i, (x, y) in enumerate(network[control_count:]):
            # Network points of the grid that the local list does not hold.
            gx, gy = local_to_grid(x, y)
            grid.append(("7414-%04d" % (i + 1), gx, gy))
    grid.sort(key=lambda r: r[2])

    lines2, gcp_args = [], ["-order", "1"]
    gcp_step = 200 if kind in ("W3", "W3N") else 1
    for k, (name, gx, gy) in enumerate(grid):
        xs, ys = "%.3f" % gx, "%.3f" % gy
        line = "%s\t%s\t%s" % (name, xs, ys)
        if rng.random() < 0.05:
            line += "\t%.2f" % rng.uniform(110.0, 240.0)
        lines2.append(line)
        if name in x1text and k % gcp_step == 0:
            gcp_args += ["-gcp", x1text[name][0], x1text[name][1], xs, ys]

    write_lines(os.path.join(out, "xy1"), lines1, "\n")
    write_lines(os.path.join(out, "xy2"), lines2, "\r\n")
    write_lines(os.path.join(out, "gcp_args"), gcp_args, "\n")
    write_lines(os.path.join(out, "gdal_in"), gdal_in, "\n")
    write_lines(os.path.join(out, "names"), names, "\n")


if __name__ == "__main__":
    main()
