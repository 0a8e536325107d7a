"""Lists transformed by the package line for line, against the program's
--apply on the same list, byte for byte: the odd lines a list may hold,
and the list cut into parts anywhere."""

import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

import vexfit

PROGRAM = os.environ.get("TRANSFORMACJA")
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "powiat")

# Lines of every kind the grammar knows (Windows-1250 names, CR LF and LF,
# every separator, CRs inside fields, skipped and invalid lines, exponents,
# a coordinate of 300 digits, more fields after y), then a Ctrl-Z in the
# middle of a line with points after it, which are copied.
ODD_LINES = (
    b"1001 5749964.1234 7449648.5678\r\n"
    b"Za\xbf\xf3\xb3\xe6\t5750332.5\t7448481.25\tkamie\xf1 graniczny\r\n"
    b"P2,5751551.5;7449403.5,,,rest of the line \r\n"
    b"P3\x005750100.25\x007449900.75\n"
    b"P4  5750\r100.25  \r7449900.75\r\r\n"
    b"0 5750000 7450000\n"
    b"P5 5750000\n"
    b"\n"
    b"   \r\n"
    b"P6 5.7501e6 +7.4499e+6\n"
    b"P7 .57502e7 7449800.\n"
    b"P8 5750000,5 7450000\n"
    b"P9 abc 7450000\n"
    b"P10 5750000 1e5001\n"
    b"P11 --5750000 7450000\n"
    b"P12 5750200." + b"1" * 300 + b" 7449700.0000000000000000000001\n"
    b"P13 -0 -0.0\n"
    b"P14 5750300.000050000 7449600.999949999 9 9 9\n"
    b"P15 5750400.5 7449500.5\x1a P16 5750000 7450000\n"
    b"P17 5750000 7450000\r\n"
)


@unittest.skipUnless(PROGRAM and vexfit.REAL is np.longdouble, "needs the program and 80-bit reals")
class AgainstApply(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="lists-test-")
        folder = os.path.join(cls.tmp, "run")
        os.mkdir(folder)
        for f in ("xy1", "xy2"):
            shutil.copy(os.path.join(EXAMPLE, f), folder)
        cls.json = os.path.join(cls.tmp, "t.json")
        subprocess.run([PROGRAM, "--run", "--folder", folder, "--save", cls.json], check=True, capture_output=True)
        cls.saved = vexfit.load(cls.json)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def program(self, data, *options):
        src, out = os.path.join(self.tmp, "in.txt"), os.path.join(self.tmp, "out.txt")
        with open(src, "wb") as f:
            f.write(data)
        r = subprocess.run([PROGRAM, "--apply", self.json, "--in", src, "--out", out, "--quiet", *options],
                           capture_output=True)
        self.assertIn(r.returncode, (0, 1), r.stderr)
        with open(out, "rb") as f:
            return f.read()

    def parts(self, data, cuts, decimals, correct=True):
        """The output of the list cut before the lines at `cuts`, part by
        part, the end of data carried from part to part."""
        lines = vexfit.lists.split_lines(data)
        bounds = [0, *cuts, len(lines)]
        out, ended, counts = [], False, vexfit.lists.Counts()
        for a, b in zip(bounds, bounds[1:]):
            part, ended, c = vexfit.lists.transform_lines(self.saved, lines[a:b], decimals, correct, ended)
            out += part
            counts += c
        return b"".join(out), counts

    def test_odd_lines_come_out_as_the_program_writes_them(self):
        for decimals, options, correct in ((4, (), True), (0, ("--decimals", "0"), True),
                                           (7, ("--decimals", "7", "--no-hausbrandt"), False)):
            with self.subTest(decimals=decimals):
                want = self.program(ODD_LINES, *options)
                got, counts = self.parts(ODD_LINES, [], decimals, correct)
                self.assertEqual(got.split(b"\n"), want.split(b"\n"))
                # Invalid: P9, P10, P11; after the Ctrl-Z nothing is counted.
                self.assertEqual((counts.points, counts.invalid), (12, 3))
                for cut in range(1, ODD_LINES.count(b"\n")):
                    self.assertEqual(self.parts(ODD_LINES, [cut], decimals, correct)[0], want, cut)
        # Bytes that are not the data's are the input's.
        self.assertTrue(want.endswith(b"\x1a P16 5750000 7450000\nP17 5750000 7450000\r\n"))
        self.assertIn(b"kamie\xf1 graniczny\r\n", want)

    def test_a_list_without_a_final_line_end_and_a_ctrl_z_at_a_line_start(self):
        for data in (b"1 5750000 7450000\n2 5750100 7450100", b"1 5750000 7450000\n\x1a2 5750100 7450100\n",
                     b"\x1a1 5750000 7450000\n", b""):
            with self.subTest(data=data):
                self.assertEqual(self.parts(data, [], 4)[0], self.program(data))

    def test_a_long_list_in_uneven_parts(self):
        rng = np.random.default_rng(3)
        n = 20000
        x = rng.uniform(5748000, 5753000, n)
        y = rng.uniform(7447000, 7452000, n)
        data = b"".join(b"%d %.4f %.3f\r\n" % (i, a, b) for i, (a, b) in enumerate(zip(x, y), 1))
        want = self.program(data, "--decimals", "3")
        self.assertEqual(self.parts(data, [1, 4000, 4001, 13333], 3)[0], want)


if __name__ == "__main__":
    unittest.main()
