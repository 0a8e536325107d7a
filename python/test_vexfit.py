"""Tests of the Python module against the C table entries (the program
VEXFIT_REFERENCE, built from tests/vexfit/python_reference.cpp), figure
for figure, of its path through the library's double twins, and of its
errors.  Run with the Debian interpreter:
    VEXFIT_LIBRARY=build/vexfit/libvexfit.so.3 \\
    VEXFIT_REFERENCE=build/tests/vexfit/vexfit_python_reference \\
    PYTHONPATH=python /usr/bin/python3 -m unittest test_vexfit
"""

import os
import struct
import subprocess
import tempfile
import unittest

import numpy as np

import vexfit

MODELS = {"conformal": 1, "polynomial": 2, "isometric": 3}


def control_points(n, seed):
    rng = np.random.default_rng(seed)
    a = rng.uniform(0, 8000, n).astype(np.longdouble)
    b = rng.uniform(0, 6000, n).astype(np.longdouble)
    x1 = np.longdouble(5750000) + a
    y1 = np.longdouble(7450000) + b
    x2 = 6500000 + np.longdouble("0.99991") * a - np.longdouble("0.0123") * b + rng.normal(0, 0.03, n)
    y2 = 5600000 + np.longdouble("0.0123") * a + np.longdouble("0.99991") * b + rng.normal(0, 0.03, n)
    return x1, y1, x2.astype(np.longdouble), y2.astype(np.longdouble)


def reference(model, degree, x1, y1, x2, y2, x, y, count):
    """The figures of the C table entries for the same data."""
    n, m = len(x1), len(x)
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in"), os.path.join(tmp, "out")
        with open(src, "wb") as f:
            f.write(struct.pack("<4i", MODELS[model], degree, n, m))
            for a in (x1, y1, x2, y2, x, y):
                f.write(np.ascontiguousarray(a, dtype=np.longdouble).tobytes())
        subprocess.run([os.environ["VEXFIT_REFERENCE"], src, dst], check=True)
        out = np.fromfile(dst, dtype=np.longdouble)
    parts = {}
    for name, size in (("coef", count), ("cof", count), ("sum", 1), ("m0", 1), ("vx", n),
                       ("vy", n), ("Xk", m), ("Yk", m), ("dx", m), ("dy", m)):
        parts[name], out = out[:size], out[size:]
    return parts


@unittest.skipUnless(vexfit.REAL is np.longdouble, "the figures are compared in 80-bit reals")
class AgainstC(unittest.TestCase):
    def test_every_figure_equals_the_table_entries(self):
        for model, degree in (("conformal", 1), ("conformal", 5), ("isometric", 1),
                              ("polynomial", 1), ("polynomial", 3)):
            with self.subTest(model=model, degree=degree):
                x1, y1, x2, y2 = control_points(60, degree + len(model))
                # The primary coordinates as columns of one array: strided input.
                xy = np.empty((60, 2), dtype=np.longdouble)
                xy[:, 0], xy[:, 1] = x1, y1
                fit = vexfit.Fit(xy[:, 0], xy[:, 1], x2, y2, model=model, degree=degree)
                x = np.concatenate([x1[:10], np.longdouble(5749000) + np.arange(30) * np.longdouble(333.3)])
                y = np.concatenate([y1[:10], np.longdouble(7451000) + np.arange(30) * np.longdouble(150.7)])
                ref = reference(model, degree, x1, y1, x2, y2, x, y, len(fit.coefficients))
                np.testing.assert_array_equal(fit.coefficients, ref["coef"])
                np.testing.assert_array_equal(fit.cofactors, ref["cof"])
                self.assertEqual(fit.sum_of_squares, ref["sum"][0])
                self.assertEqual(fit.m0, ref["m0"][0])
                vx, vy = fit.residuals
                np.testing.assert_array_equal(vx, ref["vx"])
                np.testing.assert_array_equal(vy, ref["vy"])
                X, Y, dx, dy = fit.transform(x, y)
                for got, want in ((X, "Xk"), (Y, "Yk"), (dx, "dx"), (dy, "dy")):
                    np.testing.assert_array_equal(got, ref[want])
                # Control points end at their secondary coordinates.
                np.testing.assert_array_equal(X[:10], x2[:10])
                self.assertEqual(fit.unknowns, vexfit.unknowns(model, degree))
                self.assertEqual(fit.redundancy, 2 * 60 - fit.unknowns)


class DoubleTwins(unittest.TestCase):
    """The path of platforms whose long double is a double: the _d entries
    give the 80-bit figures rounded to double once."""

    def test_every_figure_is_the_wide_one_rounded(self):
        x1, y1, x2, y2 = (a.astype(np.float64) for a in control_points(40, 5))
        wide = vexfit.Fit(x1, y1, x2, y2, model="conformal", degree=2)
        saved = vexfit._WIDE
        vexfit._WIDE = False
        try:
            narrow = vexfit.Fit(x1, y1, x2, y2, model="conformal", degree=2)
        finally:
            vexfit._WIDE = saved
        for got, want in ((narrow.coefficients, wide.coefficients), (narrow.cofactors, wide.cofactors),
                          (narrow.residuals[0], wide.residuals[0]), (narrow.residuals[1], wide.residuals[1]),
                          (np.array(narrow.centring), np.array(wide.centring, dtype=np.longdouble))):
            self.assertEqual(got.dtype, np.float64)
            np.testing.assert_array_equal(got, want.astype(np.float64))
        self.assertEqual(narrow.m0, np.float64(wide.m0))
        self.assertEqual(narrow.sum_of_squares, np.float64(wide.sum_of_squares))
        x, y = x1[:5] + 12.5, y1[:5] - 7.25
        for got, want in zip(narrow.transform(x, y), wide.transform(x, y)):
            np.testing.assert_array_equal(got, want.astype(np.float64))

    def test_version_number_matches_the_text(self):
        major, minor, patch = (int(p) for p in vexfit.library_version().split("."))
        self.assertEqual(vexfit.library_version_number(), major * 10000 + minor * 100 + patch)


class Errors(unittest.TestCase):
    def test_status_becomes_an_exception_with_the_message(self):
        x = np.array([0.0, 100, 200, 300]) + 5750000
        with self.assertRaises(vexfit.Error) as e:
            vexfit.Fit(x, 2 * x - 4000000, x, x, model="polynomial", degree=1)
        self.assertEqual(e.exception.status, 3)
        self.assertEqual(e.exception.column, 3)
        self.assertIn("rank defect", str(e.exception))
        with self.assertRaises(vexfit.Error) as e:
            vexfit.Fit(x[:2], x[:2], x[:2], x[:2], model="conformal", degree=2)
        self.assertEqual(e.exception.status, 2)
        with self.assertRaises(vexfit.Error) as e:
            vexfit.Fit([1.0, np.nan, 3], [1.0, 2, 3], [1.0, 2, 3], [1.0, 2, 5])
        self.assertEqual(e.exception.status, 4)
        self.assertIsNone(e.exception.column)
        with self.assertRaises(ValueError):
            vexfit.Fit(x, x[:3], x, x)

    def test_transform_of_a_nan_point_raises(self):
        fit = vexfit.Fit([0, 100, 0], [0, 0, 100], [10, 110, 10], [5, 5, 105])
        with self.assertRaises(vexfit.Error) as e:
            fit.transform([50, np.nan], [50, 50])
        self.assertEqual(e.exception.status, 4)
        X, Y, dx, dy = fit.transform([50], [50], correct=False)
        self.assertAlmostEqual(float(X[0]), 60, places=9)
        self.assertEqual(float(dx[0]), 0)


if __name__ == "__main__":
    unittest.main()
