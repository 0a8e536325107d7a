"""Collocation and the thin-plate spline of the library against independent
computations in numpy (dense solves of the whole systems, the influence
matrix formed explicitly, leave-one-out by really fitting again without
each point), each figure with its tolerance.  The library's figures come
from the program CORRECTION_REFERENCE (tests/vexfit/correction_reference.cpp).
Run with the Debian interpreter:
    CORRECTION_REFERENCE=build/tests/vexfit/vexfit_correction_reference \\
    /usr/bin/python3 -m unittest -v correction_reference_test
"""

import os
import struct
import subprocess
import tempfile
import unittest

import numpy as np

X0, Y0 = 5750000.0, 7450000.0


def field(seed, n, amplitude, length, noise, blunder=0.0, pair=False):
    """Model positions over a 4 x 4 km block and residuals: a Gaussian random
    field of the amplitude (per coordinate) and correlation length, white
    noise, optionally one blunder and two positions 0.4 m apart."""
    rng = np.random.default_rng(seed)
    p = rng.uniform(0, 4000, (n, 2))
    if pair:
        p[1] = p[0] + [0.3, 0.25]
    v = rng.normal(0, noise, (n, 2))
    if amplitude > 0:
        d = np.sqrt(((p[:, None, :] - p[None, :, :]) ** 2).sum(-1))
        c = amplitude ** 2 * np.exp(-(d / length) ** 2) + 1e-12 * np.eye(n)
        chol = np.linalg.cholesky(c)
        v += np.column_stack([chol @ rng.standard_normal(n), chol @ rng.standard_normal(n)])
    v[3] += blunder * np.array([0.6, -0.8])
    q = rng.uniform(-200, 4200, (30, 2))
    q = np.vstack([q, p[:3]])  # three control positions among the points
    return (p[:, 0] + X0, p[:, 1] + Y0, v[:, 0], v[:, 1], q[:, 0] + X0, q[:, 1] + Y0)


def library(px, py, vx, vy, qx, qy, rho):
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in"), os.path.join(tmp, "out")
        with open(src, "wb") as f:
            f.write(struct.pack("<3i", len(px), len(qx), len(rho)))
            for a in (px, py, vx, vy, qx, qy, rho):
                f.write(np.ascontiguousarray(a, dtype=np.float64).tobytes())
        subprocess.run([os.environ["CORRECTION_REFERENCE"], src, dst], check=True)
        out = {}
        with open(dst) as f:
            for line in f:
                name, *values = line.split()
                out[name] = np.array([float(v) for v in values])
    return out


def distances(ax, ay, bx, by):
    return np.sqrt((ax[:, None] - bx[None, :]) ** 2 + (ay[:, None] - by[None, :]) ** 2)


# --- collocation --------------------------------------------------------

def empirical(px, py, vx, vy):
    n = len(px)
    c00 = (vx @ vx + vy @ vy) / (2 * n)
    rng = np.hypot(px.max() - px.min(), py.max() - py.min()) / 2
    i, j = np.triu_indices(n, 1)
    d = np.hypot(px[i] - px[j], py[i] - py[j])
    prod = (vx[i] * vx[j] + vy[i] * vy[j]) / 2
    inside = d <= rng
    count = int(np.clip(round(np.sqrt(inside.sum()) / 2), 5, 30))
    width = rng / count
    k = np.minimum((d[inside] / width).astype(int), count - 1)
    bins = []
    for b in range(count):
        sel = k == b
        if sel.sum() >= 3:
            bins.append((d[inside][sel].mean(), prod[inside][sel].mean(), sel.sum()))
    return c00, width, rng, np.array(bins)


def shape(family, t):
    return np.exp(-t * t) if family == "gauss" else np.exp(-t)


def fit_at(bins, c00, family, length):
    d, c, w = bins[:, 0], bins[:, 1], bins[:, 2]
    f = shape(family, d / length)
    c0 = min(max((w * f * c).sum() / (w * f * f).sum(), 0.0), c00)
    return c0, (w * (c - c0 * f) ** 2).sum()


def grid_fit(bins, c00, width, rng, family):
    """The least-squares fit by a dense grid of 20 000 lengths."""
    best = None
    for length in np.geomspace(width / 4, 8 * rng, 20000):
        c0, misfit = fit_at(bins, c00, family, length)
        if best is None or misfit < best[1]:
            best = (c0, misfit, length)
    return best


def covariance(family, c0, length, d):
    return c0 * shape(family, d / length)


def collocation(px, py, vx, vy, family, c0, length, noise, qx, qy):
    k = covariance(family, c0, length, distances(px, py, px, py)) + noise * np.eye(len(px))
    c = covariance(family, c0, length, distances(qx, qy, px, py))
    a = np.linalg.solve(k, np.column_stack([vx, vy]))
    s = c @ a
    m2 = c0 - np.einsum("ij,ji->i", c, np.linalg.solve(k, c.T))
    return s[:, 0], s[:, 1], np.sqrt(np.maximum(m2, 0))


def collocation_loo(px, py, vx, vy, family, c0, length, noise):
    """The prediction at each control point from all the others."""
    n = len(px)
    z = np.zeros((n, 2))
    for i in range(n):
        keep = np.arange(n) != i
        sx, sy, _ = collocation(px[keep], py[keep], vx[keep], vy[keep], family, c0, length, noise,
                                px[i:i + 1], py[i:i + 1])
        z[i] = sx[0], sy[0]
    return z


# --- thin-plate spline --------------------------------------------------

def normalise(px, py):
    cx, cy = px.mean(), py.mean()
    h = np.hypot(px - cx, py - cy).max()
    return cx, cy, h


def phi(r):
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(r > 0, r * r * np.log(np.where(r > 0, r, 1.0)), 0.0)


def bordered(xi, eta, rho):
    n = len(xi)
    t = np.column_stack([np.ones(n), xi, eta])
    a = np.zeros((n + 3, n + 3))
    a[:n, :n] = phi(distances(xi, eta, xi, eta)) + rho * np.eye(n)
    a[:n, n:] = t
    a[n:, :n] = t.T
    return a


def spline(xi, eta, v, rho, qxi, qeta):
    n = len(xi)
    coef = np.linalg.solve(bordered(xi, eta, rho), np.concatenate([v, np.zeros(3)]))
    return phi(distances(qxi, qeta, xi, eta)) @ coef[:n] + coef[n] + coef[n + 1] * qxi + coef[n + 2] * qeta


def spline_gcv(xi, eta, vx, vy, rho):
    """GCV by the influence matrix formed explicitly: the fitted values are
    v - rho a, so I - S = rho (the first block of the inverse)."""
    n = len(xi)
    inv = np.linalg.inv(bordered(xi, eta, rho))
    i_s = rho * inv[:n, :n]
    r = i_s @ np.column_stack([vx, vy])
    return n * (r * r).sum() / np.trace(i_s) ** 2


def eigen_range(xi, eta):
    """The largest eigenvalue of K on the complement of the affine functions."""
    n = len(xi)
    q, _ = np.linalg.qr(np.column_stack([np.ones(n), xi, eta]), mode="complete")
    q2 = q[:, 3:]
    return np.linalg.eigvalsh(q2.T @ phi(distances(xi, eta, xi, eta)) @ q2).max()


CASES = {
    "correlated": dict(seed=11, n=45, amplitude=0.10, length=1200, noise=0.02),
    "white noise": dict(seed=12, n=40, amplitude=0.0, length=1, noise=0.03),
    "blunder and a close pair": dict(seed=13, n=50, amplitude=0.12, length=900, noise=0.015,
                                     blunder=0.5, pair=True),
    "short correlation": dict(seed=14, n=60, amplitude=0.05, length=350, noise=0.02),
}


class AgainstNumpy(unittest.TestCase):
    def run_case(self, name):
        px, py, vx, vy, qx, qy = field(**CASES[name])
        cx, cy, h = normalise(px, py)
        xi, eta = (px - cx) / h, (py - cy) / h
        qxi, qeta = (qx - cx) / h, (qy - cy) / h
        dmax = eigen_range(xi, eta)
        rhos = dmax * np.geomspace(1e-9, 1e5, 7)
        got = library(px, py, vx, vy, qx, qy, rhos)
        return (px, py, vx, vy, qx, qy, xi, eta, qxi, qeta, dmax, rhos), got

    def test_collocation(self):
        for name in CASES:
            with self.subTest(case=name):
                (px, py, vx, vy, qx, qy, *_), got = self.run_case(name)
                c00, width, rng, bins = empirical(px, py, vx, vy)
                self.assertAlmostEqual(got["c00"][0] / c00, 1, delta=1e-13)
                self.assertAlmostEqual(got["width"][0] / width, 1, delta=1e-13)
                np.testing.assert_array_equal(got["bin_pairs"], bins[:, 2])
                np.testing.assert_allclose(got["bin_distance"], bins[:, 0], rtol=1e-13)
                np.testing.assert_allclose(got["bin_value"], bins[:, 1], rtol=1e-11, atol=1e-18)
                loo_rms = {}
                for family, key in (("gauss", "gauss_"), ("exp", "exp_")):
                    c0, misfit, _ = grid_fit(bins, c00, width, rng, family)
                    # Brent's refinement finds at least the dense grid's minimum.
                    self.assertLessEqual(got[key + "misfit"][0], misfit * (1 + 1e-9) + 1e-300)
                    # C0 is the closed form at the length found, the noise C(0) - C0 with its floor.
                    length = got[key + "length"][0]
                    c0_at, _ = fit_at(bins, c00, family, length)
                    self.assertAlmostEqual(got[key + "c0"][0], c0_at, delta=1e-12 * c00)
                    if c0_at > 0:
                        self.assertAlmostEqual(got[key + "noise"][0], max(c00 - c0_at, 1e-6 * c0_at),
                                               delta=1e-12 * c00)
                        z = collocation_loo(px, py, vx, vy, family, got[key + "c0"][0], length,
                                            got[key + "noise"][0])
                        loo_rms[family] = np.sqrt(((np.column_stack([vx, vy]) - z) ** 2).sum(1).mean())
                        self.assertAlmostEqual(got[key + "loo_rms"][0], loo_rms[family], delta=1e-11)
                if not loo_rms:
                    # No positive correlation: no correction anywhere.
                    np.testing.assert_array_equal(got["col_dx"], 0)
                    continue
                family = "gauss" if got["col_family"][0] == 1 else "exp"
                self.assertEqual(loo_rms[family], min(loo_rms.values()))
                model = (family, got["col_c0"][0], got["col_length"][0], got["col_noise"][0])
                sx, sy, m = collocation(px, py, vx, vy, *model, qx, qy)
                np.testing.assert_allclose(got["col_dx"], sx, rtol=0, atol=1e-10)
                np.testing.assert_allclose(got["col_dy"], sy, rtol=0, atol=1e-10)
                np.testing.assert_allclose(got["col_m"], m, rtol=0, atol=1e-9)
                # At a control position the mean error is below the signal's.
                self.assertTrue((got["col_m"][-3:] < np.sqrt(model[1])).all())
                z = collocation_loo(px, py, vx, vy, *model)
                np.testing.assert_allclose(got["col_loo"].reshape(2, -1).T, z, rtol=0, atol=1e-10)

    def test_thin_plate_spline(self):
        for name in CASES:
            with self.subTest(case=name):
                (px, py, vx, vy, qx, qy, xi, eta, qxi, qeta, dmax, rhos), got = self.run_case(name)
                gcv = np.array([spline_gcv(xi, eta, vx, vy, r) for r in rhos])
                np.testing.assert_allclose(got["tps_gcv"], gcv, rtol=1e-8)
                # The smoothing chosen is at least as good as a dense grid's best.
                grid = dmax * np.geomspace(1e-9, 1e5, 2000)
                best = min(spline_gcv(xi, eta, vx, vy, r) for r in grid)
                rho = got["tps_rho"][0]
                self.assertLessEqual(spline_gcv(xi, eta, vx, vy, rho), best * (1 + 1e-9))
                inv = np.linalg.inv(bordered(xi, eta, rho))
                self.assertAlmostEqual(got["tps_dof"][0], len(px) - rho * np.trace(inv[:len(px), :len(px)]),
                                       delta=1e-9)
                np.testing.assert_allclose(got["tps_dx"], spline(xi, eta, vx, rho, qxi, qeta), rtol=0, atol=1e-9)
                np.testing.assert_allclose(got["tps_dy"], spline(xi, eta, vy, rho, qxi, qeta), rtol=0, atol=1e-9)
                n = len(px)
                z = np.zeros((n, 2))
                for i in range(n):
                    keep = np.arange(n) != i
                    for c, v in enumerate((vx, vy)):
                        z[i, c] = spline(xi[keep], eta[keep], v[keep], rho, xi[i:i + 1], eta[i:i + 1])[0]
                np.testing.assert_allclose(got["tps_loo"].reshape(2, -1).T, z, rtol=0, atol=1e-9)


if __name__ == "__main__":
    unittest.main()
