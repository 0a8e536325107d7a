"""A saved transformation applied to a coordinate list with Dask, on
several processes: the output is that of the program's --apply, byte for
byte.

    python3 dask_apply.py PRZEKSZTALCENIE.json WEJSCIE WYJSCIE
            [--decimals D] [--no-hausbrandt] [--blocksize BYTES] [--workers N]

The list is read by dask.bag.read_text as partitions of whole lines
(latin-1 keeps every byte of the Windows-1250 text), each partition is
transformed in a worker process by the pickled transformation, and the
partitions are written in their order.  A Ctrl-Z ends a list's data, and
everything after it is copied: a first pass asks each partition whether
it holds one.  The output is written under a temporary name beside
WYJSCIE and renamed when complete.  Needs python3-dask and python3-numpy
(Debian) and libvexfit.
"""

import argparse
import concurrent.futures
import os
import sys
import tempfile

import dask
import dask.bag

import vexfit


def transform_partition(saved, lines, decimals, correct, ended):
    """The output bytes of one partition (lines read as latin-1)."""
    data = [line.encode("latin-1") for line in lines]
    out, _, _ = vexfit.lists.transform_lines(saved, data, decimals, correct=correct, ended=ended)
    return b"".join(out)


def holds_end(lines):
    return any("\x1a" in line for line in lines)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("transformation")
    p.add_argument("input")
    p.add_argument("output")
    p.add_argument("--decimals", type=int)
    p.add_argument("--no-hausbrandt", action="store_true")
    p.add_argument("--blocksize", type=int, default=1 << 20)
    p.add_argument("--workers", type=int, default=os.cpu_count())
    a = p.parse_args(argv)

    saved = vexfit.load(a.transformation)
    decimals = saved.decimals if a.decimals is None else a.decimals
    lines = dask.bag.read_text(a.input, blocksize=a.blocksize, encoding="latin-1", linedelimiter="\n")
    partitions = lines.to_delayed()
    # One pool of worker processes for both passes: the transformation
    # reaches them pickled (its exact reals, restored there).
    with concurrent.futures.ProcessPoolExecutor(a.workers) as pool, \
            dask.config.set(scheduler="processes", pool=pool):
        ends = dask.compute(*[dask.delayed(holds_end)(part) for part in partitions])
        first_end = next((i for i, e in enumerate(ends) if e), len(partitions))
        tasks = [dask.delayed(transform_partition)(saved, part, decimals, not a.no_hausbrandt, i > first_end)
                 for i, part in enumerate(partitions)]
        folder = os.path.dirname(os.path.abspath(a.output))
        fd, temporary = tempfile.mkstemp(prefix=".dask_apply-", dir=folder)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        try:
            with os.fdopen(fd, "wb") as out:
                # As many partitions at a time as there are workers: the
                # memory holds those, not the whole list.
                for k in range(0, len(tasks), a.workers):
                    for block in dask.compute(*tasks[k:k + a.workers]):
                        out.write(block)
            os.replace(temporary, a.output)
        except BaseException:
            os.unlink(temporary)
            raise
    return 0


if __name__ == "__main__":
    sys.exit(main())
