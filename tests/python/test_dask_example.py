"""The Dask example (python/dask_apply.py) as a user runs it: a list read
by Dask in partitions, transformed on worker processes by the pickled
saved transformation, equals the program's --apply output byte for byte;
also with the list's data ended by a Ctrl-Z in a later partition."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

try:
    import dask.bag
except ImportError:  # python3-dask missing: scripts/install-deps installs it
    dask = None

PROGRAM = os.environ.get("TRANSFORMACJA")
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "python", "dask_apply.py")
FOLDER = os.path.join(HERE, "..", "..", "examples", "powiat")


@unittest.skipUnless(PROGRAM and dask, "needs the program and python3-dask")
class DaskExample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="dask-test-")
        run = os.path.join(cls.tmp, "run")
        os.mkdir(run)
        for f in ("xy1", "xy2"):
            shutil.copy(os.path.join(FOLDER, f), run)
        cls.json = os.path.join(cls.tmp, "t.json")
        subprocess.run([PROGRAM, "--run", "--folder", run, "--correction", "collocation", "--save", cls.json],
                       check=True, capture_output=True)
        # Points about the example's area, some lines the program copies.
        rng = np.random.default_rng(9)
        lines = [b"%d\t%.3f\t%.3f\r\n" % (i, a, b)
                 for i, (a, b) in enumerate(zip(rng.uniform(1000, 6000, 40000), rng.uniform(1000, 6000, 40000)), 1)]
        for i in range(0, len(lines), 997):
            lines[i] = b"Zaka\xbf %d;x;y\r\n" % i
        cls.data = b"".join(lines)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def check(self, data, *options):
        src = os.path.join(self.tmp, "lista.txt")
        with open(src, "wb") as f:
            f.write(data)
        self.assertGreaterEqual(dask.bag.read_text(src, blocksize=100000).npartitions, 8)
        want, got = os.path.join(self.tmp, "program.txt"), os.path.join(self.tmp, "dask.txt")
        r = subprocess.run([PROGRAM, "--apply", self.json, "--in", src, "--out", want, "--quiet", *options],
                           capture_output=True)
        self.assertIn(r.returncode, (0, 1), r.stderr)
        subprocess.run([sys.executable, EXAMPLE, self.json, src, got, "--blocksize", "100000", "--workers", "3",
                        *options], check=True)
        with open(want, "rb") as a, open(got, "rb") as b:
            self.assertEqual(b.read(), a.read())
        self.assertEqual([f for f in os.listdir(self.tmp) if f.startswith(".dask_apply-")], [])

    def test_output_equals_the_programs(self):
        self.check(self.data)
        self.check(self.data, "--decimals", "2", "--no-hausbrandt")

    def test_data_ended_by_a_ctrl_z(self):
        cut = self.data.index(b"\r\n", len(self.data) * 3 // 4) + 5
        self.check(self.data[:cut] + b"\x1a" + self.data[cut:])


if __name__ == "__main__":
    unittest.main()
