#!/usr/bin/env python3
"""The I/O floor of one run: the time to read the run's input files and to
write files of the sizes that the run wrote, nothing else.

Reads every INPUT to its end and writes, into SCRATCH_DIR, one file per
SIZE of exactly that many bytes (in blocks of 1 MiB, then closed).  The time
is taken inside this process around the reading and writing only, so the
start of the interpreter is not counted; the files are removed afterwards.
Prints the seconds.

Usage: io_floor.py SCRATCH_DIR --in FILE... --out-sizes BYTES...
"""

import os
import sys
import time

BLOCK = 1 << 20


def main():
    args = sys.argv[1:]
    if len(args) < 2 or "--in" not in args or "--out-sizes" not in args:
        sys.exit(__doc__)
    scratch = args[0]
    i, o = args.index("--in"), args.index("--out-sizes")
    inputs = args[i + 1:o]
    sizes = [int(s) for s in args[o + 1:]]
    os.makedirs(scratch, exist_ok=True)
    block = b"0123456789abcdef" * (BLOCK // 16)
    paths = [os.path.join(scratch, "out%d" % k) for k in range(len(sizes))]

    start = time.perf_counter()
    for path in inputs:
        with open(path, "rb", buffering=0) as f:
            while f.read(BLOCK):
                pass
    for path, size in zip(paths, sizes):
        with open(path, "wb", buffering=0) as f:
            left = size
            while left > 0:
                n = min(left, BLOCK)
                f.write(block[:n] if n < BLOCK else block)
                left -= n
    seconds = time.perf_counter() - start

    for path in paths:
        os.unlink(path)
    print("%.4f" % seconds)


if __name__ == "__main__":
    main()
