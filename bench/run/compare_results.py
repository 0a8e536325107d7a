#!/usr/bin/env python3
"""Checks the result file of a run against the reference transformation.

Reads xy.tra of the run (name, X, Y, dx, dy; the control points first, then
the rest) and the output of gdaltransform ("X Y Z" per input line, in the
order of the point names in NAMES) and prints two figures:
  LINES    the number of lines of xy.tra
  MAXDIFF  the largest planar distance in metres between X, Y of xy.tra
           (without the Hausbrandt correction) and the reference, over the
           names found in both; "-" when none is found.
The reference is an affine fit (gdaltransform -order 1) while the run may
fit another model, so MAXDIFF is a plausibility check of centimetres to
decimetres, not an identity.

Usage: compare_results.py XY_TRA GDAL_OUT NAMES
"""

import math
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    xy_tra, gdal_out, names_path = sys.argv[1:]
    with open(names_path, encoding="latin-1") as f:
        names = f.read().split("\n")
    ref = {}
    try:
        with open(gdal_out, encoding="latin-1") as f:
            for name, line in zip(names, f):
                fields = line.split()
                if len(fields) >= 2:
                    ref[name] = (float(fields[0]), float(fields[1]))
    except OSError:
        pass

    lines, worst, found = 0, 0.0, 0
    try:
        with open(xy_tra, encoding="latin-1", newline="") as f:
            for line in f:
                lines += 1
                fields = line.split()
                if len(fields) < 3 or fields[0] not in ref:
                    continue
                try:
                    x, y = float(fields[1]), float(fields[2])
                except ValueError:
                    continue
                rx, ry = ref[fields[0]]
                worst = max(worst, math.hypot(x - rx, y - ry))
                found += 1
    except OSError:
        pass
    print(lines, "%.3f" % worst if found else "-")


if __name__ == "__main__":
    main()
