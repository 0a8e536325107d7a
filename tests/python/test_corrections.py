"""The corrections of the Python package against the program's own
figures on the powiat example: the constants the run saved (collocation
and the thin-plate spline, to the last bit), its table of the
leave-one-out cross-validation in Analiza.tra (RMS and points of each
correction), and collocation's results with their mean errors in
xy_sk1m.tra (X, Y, dr, mp of every transformed point)."""

import os
import pickle
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

import vexfit
import vexfit.corrections
from vexfit import coordinate_text

PROGRAM = os.environ.get("TRANSFORMACJA")
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "powiat")
# The names of Analiza.tra's table beside the kinds of the package.
TABLE_NAMES = {"none": "brak", "hausbrandt": "Hausbrandt", "collocation": "kolokacja", "tps": "TPS"}


@unittest.skipUnless(PROGRAM and vexfit.REAL is np.longdouble, "needs the program and 80-bit reals")
class CorrectionsAsTheProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="corrections-test-")
        cls.saved, cls.folders = {}, {}
        for kind, extra in (("collocation", ["--compare-corrections", "--mean-errors"]), ("tps", [])):
            folder = os.path.join(cls.tmp, kind)
            shutil.copytree(EXAMPLE, folder)
            path = os.path.join(cls.tmp, kind + ".json")
            subprocess.run([PROGRAM, "--run", "--folder", folder, "--correction", kind, *extra, "--save", path],
                           check=True, capture_output=True)
            cls.saved[kind], cls.folders[kind] = vexfit.load(path), folder

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_constants_are_those_the_run_saved(self):
        for kind, names in (("collocation", ("c0", "length", "noise")), ("tps", ("smoothing",))):
            with self.subTest(kind=kind):
                saved = self.saved[kind]
                params = vexfit.corrections.Correction(saved.fit, kind).params
                self.assertEqual(params["kind"], kind)
                for name in names:
                    self.assertEqual(params[name], saved.correction[name], name)
        self.assertEqual(vexfit.corrections.Correction(self.saved["collocation"].fit, "collocation")
                         .params["covariance"], self.saved["collocation"].correction["covariance"])

    def test_cross_validation_is_the_table_of_the_run(self):
        with open(os.path.join(self.folders["collocation"], "Analiza.tra"), encoding="cp1250") as f:
            lines = f.read().splitlines()
        start = next(i for i, l in enumerate(lines) if "SPRAWDZIAN KRZY" in l)
        rows = {}
        for line in lines[start + 2:start + 6]:
            words = line.split()
            rows[words[0]] = (words[1], words[2])
        fit = self.saved["collocation"].fit
        for kind in vexfit.corrections.KINDS:
            with self.subTest(kind=kind):
                cv = vexfit.corrections.Correction(fit, kind).cross_validate()
                self.assertEqual((vexfit.fixed(cv.rms, 4), str(cv.points)), rows[TABLE_NAMES[kind]])
                self.assertEqual(int(np.count_nonzero(cv.checked)), cv.points)
                # The figure is the RMS of the position errors it reports.
                e2 = (cv.ex ** 2 + cv.ey ** 2)[cv.checked]
                self.assertAlmostEqual(float(np.sqrt(e2.sum() / cv.points)), float(cv.rms), delta=1e-15)

    def test_collocation_results_and_mean_errors_are_xy_sk1m(self):
        folder = self.folders["collocation"]
        primary = {}
        with open(os.path.join(folder, "xy1"), "rb") as f:
            for line in f:
                words = line.split()
                if len(words) >= 3:
                    primary[words[0].decode()] = [coordinate_text.parse(w, np.longdouble) for w in words[1:3]]
        with open(os.path.join(folder, "xy_sk1m.tra"), encoding="cp1250") as f:
            rows = [l.split() for l in f.read().splitlines() if l.strip()]
        self.assertGreater(len(rows), 1000)
        x = np.array([primary[r[0]][0] for r in rows], dtype=np.longdouble)
        y = np.array([primary[r[0]][1] for r in rows], dtype=np.longdouble)
        c = vexfit.corrections.Correction(self.saved["collocation"].fit, "collocation")
        X, Y, dx, dy, m = c.transform(x, y, mean_errors=True)
        dr = np.hypot(dx, dy)
        mp = m * np.sqrt(np.longdouble(2))
        for i, r in enumerate(rows):
            self.assertEqual([vexfit.fixed(v, 4) for v in (X[i], Y[i], dr[i], mp[i])], r[1:5], r[0])
        # Without mean_errors the same figures, and so after a pickle (the
        # constants restored, not fitted again); m is collocation's alone.
        self.assertTrue(all(np.array_equal(a, b) for a, b in zip(c.transform(x, y), (X, Y, dx, dy))))
        again = pickle.loads(pickle.dumps(c))
        self.assertTrue(all(np.array_equal(a, b) for a, b in zip(again.transform(x, y), (X, Y, dx, dy))))
        with self.assertRaises(vexfit.Error):
            vexfit.corrections.Correction(self.saved["collocation"].fit, "tps").transform(x, y, mean_errors=True)

    def test_refusals(self):
        fit = self.saved["tps"].fit
        with self.assertRaises(ValueError):
            vexfit.corrections.Correction(fit, "kriging")
        # The spline on three control points is undetermined.
        x1, y1, x2, y2 = (a[:3] for a in fit.control_points)
        with self.assertRaises(vexfit.Error) as e:
            vexfit.corrections.Correction(vexfit.Fit(x1, y1, x2, y2, model="isometric"), "tps")
        self.assertEqual(e.exception.status, 20)


if __name__ == "__main__":
    unittest.main()
