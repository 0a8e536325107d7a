#!/usr/bin/env python3
"""Prints the table of the workload benchmark from the raw figures.

Input: a tab-separated file with one line per measurement:
  WORKLOAD  KIND  SECONDS  PEAK_KB  STATUS
KIND is "run" (the headless run), "floor" (the I/O floor; PEAK_KB 0) or
"gdal" (gdaltransform -order 1), and one line per workload
  WORKLOAD  check  LINES  MAXDIFF  GCPS
from the comparison of the results with the reference.  Every kind may
occur several times (repetitions); the table shows the median of the
seconds and the largest peak.

Targets: W1 no slower than gdaltransform (ratio <= 1.0), W2 <= 1.5 s,
W3 <= 1.0 s, peak memory <= 200 MB for every workload.

Usage: report_table.py RAW.tsv
"""

import statistics
import sys

POINTS = 200_000
TIME_TARGET = {"W2": 1.5, "W3": 1.0}
PEAK_TARGET_MB = 200.0
DESCRIPTION = {
    "W1": "conformal 1, 1000 control",
    "W2": "polynomial 9, 1000 control",
    "W3": "conformal 1, all control",
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    data, checks, order = {}, {}, []
    with open(sys.argv[1]) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5:
                continue
            w, kind = fields[0], fields[1]
            if w not in order:
                order.append(w)
            if kind == "check":
                checks[w] = fields[2:5]
            else:
                data.setdefault((w, kind), []).append(
                    (float(fields[2]), int(fields[3]), fields[4]))

    def summary(w, kind):
        rows = data.get((w, kind), [])
        if not rows:
            return None, None, "-"
        statuses = sorted({r[2] for r in rows})
        good = [r for r in rows if r[2] not in ("timeout",) and not r[2].startswith("signal")]
        if not good:
            return None, max(r[1] for r in rows) / 1024.0, ",".join(statuses)
        return (statistics.median(r[0] for r in good),
                max(r[1] for r in good) / 1024.0, ",".join(statuses))

    head = ("workload", "model", "run s", "peak MB", "exit", "gdal s", "run/gdal",
            "floor s", "run/floor", "xy.tra lines", "max|d| m", "target", "met")
    rows = []
    for w in order:
        run_s, run_mb, run_st = summary(w, "run")
        gdal_s, _, gdal_st = summary(w, "gdal")
        floor_s, _, _ = summary(w, "floor")
        lines, maxdiff, gcps = checks.get(w, ("-", "-", "-"))

        def fmt(v, pattern):
            return pattern % v if v is not None else "-"

        ratio_gdal = run_s / gdal_s if run_s is not None and gdal_s else None
        ratio_floor = run_s / floor_s if run_s is not None and floor_s else None
        if w in TIME_TARGET:
            target = "<= %.1f s" % TIME_TARGET[w]
            met_time = run_s is not None and run_s <= TIME_TARGET[w]
        else:
            target = "run/gdal <= 1.0"
            met_time = ratio_gdal is not None and ratio_gdal <= 1.0
        target += ", <= %.0f MB" % PEAK_TARGET_MB
        met_peak = run_mb is not None and run_mb <= PEAK_TARGET_MB
        complete = lines == str(POINTS)
        if complete:
            met = "time %s, peak %s" % ("yes" if met_time else "NO", "yes" if met_peak else "NO")
        else:
            met = "n/a: xy.tra has %s of %d lines" % (lines, POINTS)
        rows.append((w, DESCRIPTION.get(w, ""), fmt(run_s, "%.3f"), fmt(run_mb, "%.1f"), run_st,
                     fmt(gdal_s, "%.3f") + ("" if gdal_st in ("0", "-") else " [" + gdal_st + "]"),
                     fmt(ratio_gdal, "%.2f"), fmt(floor_s, "%.3f"), fmt(ratio_floor, "%.1f"),
                     lines, maxdiff, target, met))

    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    for r in [head] + rows:
        print("  ".join(str(c).ljust(widths[i]) if i in (0, 1, 4, 11, 12) else str(c).rjust(widths[i])
                        for i, c in enumerate(r)).rstrip())
    for w in order:
        if w in checks and checks[w][2] != "-":
            print("%s: gdaltransform fitted with %s control points" % (w, checks[w][2]))


if __name__ == "__main__":
    main()
