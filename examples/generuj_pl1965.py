#!/usr/bin/env python3
"""Writes the example working folder examples/pl1965: a job near Bydgoszcz
that moves points of the old system PL-1965, zone III (EPSG:2173), into
PL-2000, zone 6 (EPSG:2177).

The mathematics of the two systems is PROJ's (cs2cs of proj-bin, EPSG
operation "Pulkovo 1942(58) to ETRS89 (1)", stated accuracy 1 m).  The 1965
coordinates on the ground depart from that mathematics: the network was
adjusted in pieces, so its realisation carries a smooth distortion of
decimetres up to about 1 m over a job, plus an irregular part of a few
centimetres at each point.  That is what the run's PROJ step leaves, and
what the empirical correction (conformal degree 1, Helmert, and the
Hausbrandt correction) takes out.

Model of the data (metres; z = x + i y, x north, y east, in PL-2000):
  * TRUE: 2000 coordinates of every point (random over a 6 km square);
  * xy2: the control points' 2000 coordinates with a measurement noise of
    NOISE_2000 per coordinate (GNSS), 3 decimals;
  * xy1: cs2cs EPSG:2177 -> EPSG:2173 of TRUE minus the distortion
        D(z) = D0 + D1 (z - zc) + D2 (z - zc)^2     (complex, smooth)
    expressed in the 1965 grid, plus the irregular part NOISE_1965 per
    coordinate, 2 decimals; so PROJ alone puts a point of xy1 at about
    TRUE - D(z).
  * wykluczone: five control points left out as check points.

The output is deterministic (a fixed seed, the same cs2cs).
Usage:  python3 examples/generuj_pl1965.py [FOLDER]   (default examples/pl1965)
"""

import math
import os
import random
import subprocess
import sys

SEED = 1965
CONTROL = 40             # control points, in xy1 and xy2
CHECKS = 5               # of them listed in wykluczone
DETAIL = 260             # further points of xy1 only
HALF = 3000.0            # half the side of the job's square, metres
CENTRE = (5887500.0, 6500700.0)   # near Bydgoszcz, PL-2000 zone 6
NOISE_2000 = 0.010
NOISE_1965 = 0.030
D0 = complex(0.62, 0.41)          # metres
D1 = complex(24e-6, 13e-6)        # per metre: 27 ppm of scale and rotation
D2 = complex(0.6e-9, -0.4e-9)     # per square metre: about 1 cm at 4 km


def cs2cs(points, source, target):
    text = "".join("%.6f %.6f\n" % p for p in points)
    out = subprocess.run(["cs2cs", "-f", "%.6f", source, target], input=text, capture_output=True, text=True,
                         check=True).stdout
    result = []
    for line in out.splitlines():
        a, b = line.split()[:2]
        result.append((float(a), float(b)))
    return result


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "pl1965")
    os.makedirs(folder, exist_ok=True)
    rnd = random.Random(SEED)
    names = []
    true = []
    for k in range(CONTROL):
        names.append("%d" % (6101 + k))
        true.append((CENTRE[0] + rnd.uniform(-HALF, HALF), CENTRE[1] + rnd.uniform(-HALF, HALF)))
    for k in range(DETAIL):
        names.append("D%03d" % (k + 1))
        true.append((CENTRE[0] + rnd.uniform(-HALF, HALF), CENTRE[1] + rnd.uniform(-HALF, HALF)))
    zc = complex(*CENTRE)
    distorted = []
    for x, y in true:
        w = complex(x, y) - zc
        d = D0 + D1 * w + D2 * w * w
        distorted.append((x - d.real, y - d.imag))
    old = cs2cs(distorted, "EPSG:2177", "EPSG:2173")
    with open(os.path.join(folder, "xy1"), "w", newline="\n") as f:
        for name, (x, y) in zip(names, old):
            f.write("%s %.2f %.2f\n" % (name, x + rnd.gauss(0, NOISE_1965), y + rnd.gauss(0, NOISE_1965)))
    with open(os.path.join(folder, "xy2"), "w", newline="\n") as f:
        for name, (x, y) in list(zip(names, true))[:CONTROL]:
            f.write("%s %.3f %.3f\n" % (name, x + rnd.gauss(0, NOISE_2000), y + rnd.gauss(0, NOISE_2000)))
    with open(os.path.join(folder, "wykluczone"), "w", newline="\n") as f:
        f.write("# punkty kontrolne (wyłączone z dostosowania)\n")
        for k in range(CHECKS):
            f.write(names[3 + 7 * k] + "\n")


if __name__ == "__main__":
    main()
