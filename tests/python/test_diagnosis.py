"""The point tests and snooping of the Python package against the C
interface called directly (DIAGNOSIS_REFERENCE), figure for figure, also
on fits restored from a pickle, which hold no QR factor of their own."""

import os
import pickle
import struct
import subprocess
import tempfile
import unittest

import numpy as np

import vexfit

MODELS = {"conformal": 1, "polynomial": 2, "isometric": 3}


def network(n, seed, outliers):
    """Control points of a 6 x 5 km sheet with 2 cm noise and blunders of
    a few decimetres at the given indices."""
    rng = np.random.default_rng(seed)
    a = rng.uniform(0, 6000, n).astype(np.longdouble)
    b = rng.uniform(0, 5000, n).astype(np.longdouble)
    x1, y1 = np.longdouble(5750000) + a, np.longdouble(7450000) + b
    x2 = 6500000 + np.longdouble("0.99991") * a - np.longdouble("0.0123") * b + rng.normal(0, 0.02, n)
    y2 = 5600000 + np.longdouble("0.0123") * a + np.longdouble("0.99991") * b + rng.normal(0, 0.02, n)
    for k, i in enumerate(outliers):
        x2[i] += 0.3 + 0.1 * k
        y2[i] -= 0.2
    return x1, y1, x2.astype(np.longdouble), y2.astype(np.longdouble)


def reference(model, degree, points, alpha):
    n = len(points[0])
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in"), os.path.join(tmp, "out")
        with open(src, "wb") as f:
            f.write(struct.pack("<3i", MODELS[model], degree, n))
            for a in points:
                f.write(np.ascontiguousarray(a, dtype=np.longdouble).tobytes())
            f.write(np.array([alpha], dtype=np.longdouble).tobytes())
        subprocess.run([os.environ["DIAGNOSIS_REFERENCE"], src, dst], check=True)
        raw = open(dst, "rb").read()
    ld = np.dtype(np.longdouble).itemsize

    def take(count, dtype):
        nonlocal raw
        size = count * (ld if dtype is np.longdouble else 4)
        part, raw = np.frombuffer(raw[:size], dtype=dtype), raw[size:]
        return part

    alpha_, critical = take(2, np.longdouble)
    leverage, loo_x, loo_y, statistic = (take(n, np.longdouble) for _ in range(4))
    df, testable, suspects, most = take(4, np.int32)
    verdict = take(n, np.int32)
    steps, stop = take(2, np.int32)
    removed = take(steps, np.int32)
    removed_statistic, m0_after = take(steps, np.longdouble), take(steps, np.longdouble)
    return dict(alpha=alpha_, critical=critical, leverage=leverage, loo_x=loo_x, loo_y=loo_y, statistic=statistic,
                df=df, testable=testable, suspects=suspects, most=most, verdict=verdict, removed=removed,
                removed_statistic=removed_statistic, m0_after=m0_after, stop=stop)


def same_as_reference(test, fit, ref, alpha):
    d = fit.diagnose(alpha)
    test.assertEqual(d.alpha, ref["alpha"])
    test.assertEqual(d.critical, ref["critical"])
    test.assertEqual((d.df, d.testable, d.suspects), (ref["df"], bool(ref["testable"]), ref["suspects"]))
    test.assertEqual(-1 if d.most_significant is None else d.most_significant, ref["most"])
    for name in ("leverage", "loo_x", "loo_y", "statistic", "verdict"):
        np.testing.assert_array_equal(getattr(d, name), ref[name], err_msg=name)
    s = fit.snoop(alpha)
    np.testing.assert_array_equal(s.removed, ref["removed"])
    np.testing.assert_array_equal(s.statistic, ref["removed_statistic"])
    np.testing.assert_array_equal(s.m0_after, ref["m0_after"])
    test.assertEqual(s.stop, {0: "clean", 1: "undetermined", 2: "limit"}[int(ref["stop"])])
    return d, s


@unittest.skipUnless(vexfit.REAL is np.longdouble, "the figures are compared in 80-bit reals")
class AgainstC(unittest.TestCase):
    CASES = [("conformal", 1, 40, (3, 17)), ("conformal", 3, 60, (5,)), ("polynomial", 2, 50, (0, 9, 31)),
             ("isometric", 1, 30, (12,)), ("polynomial", 1, 4, ())]

    def test_every_figure_is_that_of_the_c_entries(self):
        for model, degree, n, outliers in self.CASES:
            for alpha in ("0.001", "0.05"):
                with self.subTest(model=model, degree=degree, alpha=alpha):
                    points = network(n, degree + n, outliers)
                    fit = vexfit.Fit(*points, model=model, degree=degree)
                    exact_alpha = vexfit.coordinate_text.parse(alpha)
                    ref = reference(model, degree, points, exact_alpha)
                    d, s = same_as_reference(self, fit, ref, alpha)
                    if n > 4 and alpha == "0.001":
                        # The blunders are found, the largest first.
                        self.assertEqual(sorted(s.removed), sorted(outliers))
                        self.assertEqual(d.verdict[d.most_significant], vexfit.SUSPECT)
                    # A fit restored from its pickle, on its first point
                    # tests, fits its control points again: the same figures.
                    restored = pickle.loads(pickle.dumps(fit))
                    self.assertIsNone(restored._factored)
                    same_as_reference(self, restored, ref, alpha)

    def test_default_level_is_the_long_double_of_one_in_a_thousand(self):
        fit = vexfit.Fit(*network(30, 2, (4,)))
        self.assertEqual(fit.diagnose().alpha, vexfit.coordinate_text.parse("0.001"))
        self.assertEqual(fit.diagnose().critical, fit.diagnose("0.001").critical)
        # A Python float is its double, a different level.
        self.assertNotEqual(fit.diagnose(0.001).alpha, fit.diagnose().alpha)

    def test_limit_and_refusals(self):
        fit = vexfit.Fit(*network(40, 3, (1, 2, 3)))
        s = fit.snoop(max_steps=1)
        self.assertEqual((len(s.removed), s.stop), (1, "limit"))
        for alpha in ("0", "1", "-0.5"):
            with self.assertRaises(vexfit.Error) as e:
                fit.diagnose(alpha)
            self.assertEqual(e.exception.status, 1)
        with self.assertRaises(ValueError):
            fit.diagnose("one")


class DoubleTwins(unittest.TestCase):
    def test_figures_are_the_wide_ones_rounded(self):
        points = [a.astype(np.float64) for a in network(30, 8, (6,))]
        wide = vexfit.Fit(*points)
        saved = vexfit._WIDE
        vexfit._WIDE = False
        try:
            narrow = vexfit.Fit(*points)
        finally:
            vexfit._WIDE = saved
        dw, dn = wide.diagnose("0.01"), narrow.diagnose("0.01")
        for name in ("leverage", "loo_x", "loo_y", "statistic"):
            self.assertEqual(getattr(dn, name).dtype, np.float64)
        np.testing.assert_array_equal(dn.verdict, dw.verdict)
        # The level is the double nearest 0.01 there, so the statistics
        # agree to the double's rounding, not bit for bit.
        np.testing.assert_allclose(dn.statistic, dw.statistic.astype(np.float64), rtol=1e-14)
        self.assertEqual(list(narrow.snoop("0.01").removed), list(wide.snoop("0.01").removed))


if __name__ == "__main__":
    unittest.main()
