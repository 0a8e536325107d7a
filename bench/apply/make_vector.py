#!/usr/bin/env python3
"""Writes a CSV with a WKT geometry column for the vector benchmark: LINESTRING
and POLYGON features of 100 vertices each inside the area of a workload,
VERTICES vertices in all (deterministic; standard library only).

  make_vector.py VERTICES XMIN XMAX YMIN YMAX OUT.csv

x and y are the workload's primary coordinates (x north, y east); the
geometries are written in GDAL's order (east, north)."""
import random
import sys


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    vertices = int(sys.argv[1])
    xmin, xmax, ymin, ymax = map(float, sys.argv[2:6])
    rnd = random.Random(11)
    per = 100
    with open(sys.argv[6], "w") as out:
        out.write("WKT,nr,kod\n")
        n = 0
        written = 0
        while written < vertices:
            n += 1
            north = rnd.uniform(xmin, xmax)
            east = rnd.uniform(ymin, ymax)
            if n % 2:
                pts = [(east + 3.0 * i, north + 2.0 * ((i * 7) % 5)) for i in range(per)]
                wkt = "LINESTRING (" + ",".join("%.3f %.3f" % p for p in pts) + ")"
                written += per
            else:
                import math
                pts = [(east + 50 * math.cos(2 * math.pi * i / (per - 1)),
                        north + 50 * math.sin(2 * math.pi * i / (per - 1))) for i in range(per - 1)]
                pts.append(pts[0])
                wkt = "POLYGON ((" + ",".join("%.3f %.3f" % p for p in pts) + "))"
                written += per
            out.write('"%s",%d,K%d\n' % (wkt, n, n % 17))


if __name__ == "__main__":
    main()
