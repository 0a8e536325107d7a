"""Post-transformation corrections fitted to the residuals of a fit and
judged by leave-one-out cross-validation (vexfit_correction.h): none, the
Hausbrandt correction, least-squares collocation and the smoothing
thin-plate spline, the choices of the program's --correction.

    c = vexfit.corrections.Correction(fit, "collocation")
    c.params        # {"kind": "collocation", "covariance": "gaussian", "c0": ..., ...}
    X, Y, dx, dy = c.transform(x, y)
    X, Y, dx, dy, m = c.transform(x, y, mean_errors=True)   # collocation only
    cv = c.cross_validate()   # cv.rms, cv.points, cv.ex, cv.ey, cv.checked

The models, their units (metres, m^2 for c0 and noise) and their accuracy
are those the header states; the reals are REAL as everywhere in the
package.  A fit restored from a file or a pickle holds no QR factor: it
is fitted again from its control points for the correction, once (the
same reals give the same figures).
"""

import ctypes

import numpy as np

from . import _lib, _P, _S, _ST, _check, _get_real, _vector, _ADD_CORRECTION
from ._correction import _Params, _ParamsD, _KINDS, _COVARIANCES, _destroy, _transform

__all__ = ["Correction", "CrossValidation", "KINDS"]

KINDS = tuple(_KINDS)
_KIND_NAMES = {v: k for k, v in _KINDS.items()}
_COVARIANCE_NAMES = {v: k for k, v in _COVARIANCES.items()}


def _declare(name, restype, *argtypes):
    f = getattr(_lib, name)
    f.restype = restype
    f.argtypes = argtypes
    return f


_create = _declare("vexfit_correction_create", _ST, _P, ctypes.c_int32, ctypes.POINTER(_P), _P)
_params_of = (_declare("vexfit_correction_params_of", _ST, _P, ctypes.POINTER(_Params)),
              _declare("vexfit_correction_params_of_d", _ST, _P, ctypes.POINTER(_ParamsD)))
# correction, rms, points, ex and ey with their strides, checked with its stride.
_cross_validate = (_declare("vexfit_correction_cross_validate", _ST, _P, _P, ctypes.POINTER(ctypes.c_int32),
                            _P, _S, _P, _S, _P, _S),
                   _declare("vexfit_correction_cross_validate_d", _ST, _P, _P, ctypes.POINTER(ctypes.c_int32),
                            _P, _S, _P, _S, _P, _S))


class CrossValidation:
    """The leave-one-out cross-validation of a correction: rms (m) over
    the `points` control points the transformation can do without; per
    control point (in the fit's order) the errors ex, ey and `checked`
    (False, with ex = ey = 0, for a point left out of the figure)."""

    def __init__(self, rms, points, ex, ey, checked):
        self.rms, self.points, self.ex, self.ey, self.checked = rms, points, ex, ey, checked

    def __repr__(self):
        return "CrossValidation(rms=%s, points=%d)" % (self.rms, self.points)


class Correction:
    """The correction of `kind` ("none", "hausbrandt", "collocation",
    "tps") fitted to the residuals of `fit` (a vexfit.Fit).  Raises
    vexfit.Error with the library's status: 20 for the spline on fewer
    than 4 points or on one line, 21 for more control points than the
    dense solve takes, 8 (unsupported) without LAPACK."""

    def __init__(self, fit, kind):
        if kind not in _KINDS:
            raise ValueError("kind must be one of %s" % ", ".join(KINDS))
        self._fit = fit
        handle = _P()
        _check(_create(fit._factored_handle(), _KINDS[kind], ctypes.byref(handle), None))
        self._handle = handle

    def __del__(self):
        if getattr(self, "_handle", None):
            _destroy(self._handle)
            self._handle = None

    def __reduce__(self):
        # Restored from its constants on the other side (vexfit.load's
        # path): it corrects as this one does.
        from ._correction import Restored
        return (Restored, (self._fit, self.params))

    @property
    def params(self):
        """The kind and constants as a dict: collocation's covariance
        ("gaussian" or "exponential"), c0 (m^2), length (m), noise (m^2);
        the spline's smoothing, normalising_distance (h, m) and
        degrees_of_freedom.  Reals are REAL scalars."""
        wide = self._fit._wide
        p = (_Params if wide else _ParamsD)()
        p.size = ctypes.sizeof(p)
        _check(_params_of[0 if wide else 1](self._handle, ctypes.byref(p)))
        kind = _KIND_NAMES[p.kind]
        out = {"kind": kind}
        if kind == "collocation":
            out["covariance"] = _COVARIANCE_NAMES.get(p.covariance)
            for name in ("c0", "length", "noise"):
                out[name] = _get_real(p, name, wide)
        elif kind == "tps":
            for name in ("smoothing", "normalising_distance", "degrees_of_freedom"):
                out[name] = _get_real(p, name, wide)
        return out

    def transform(self, x, y, mean_errors=False):
        """(X, Y, dx, dy): the model values with the correction added and
        the correction; with mean_errors (collocation only) also m, the
        mean error of the correction in each coordinate (m)."""
        fit = self._fit
        real = fit._real
        x = _vector(x, real=real)
        y = _vector(y, x.shape[0], real)
        n = x.shape[0]
        X, Y, dx, dy, m = (np.empty(n, dtype=real) for _ in range(5))
        status = _transform[0 if fit._wide else 1](
            self._handle, n, x.ctypes.data, x.strides[0], y.ctypes.data, y.strides[0],
            X.ctypes.data, X.strides[0], Y.ctypes.data, Y.strides[0],
            dx.ctypes.data, dx.strides[0], dy.ctypes.data, dy.strides[0],
            m.ctypes.data if mean_errors else None, m.strides[0] if mean_errors else 0, _ADD_CORRECTION, None)
        _check(status)
        return (X, Y, dx, dy, m) if mean_errors else (X, Y, dx, dy)

    def cross_validate(self):
        """The leave-one-out cross-validation on the control points: a
        CrossValidation."""
        fit = self._fit
        n = fit.n
        ex, ey = np.zeros(n, dtype=fit._real), np.zeros(n, dtype=fit._real)
        checked = np.zeros(n, dtype=np.int32)
        rms = np.zeros(1, dtype=fit._real)
        points = ctypes.c_int32()
        _check(_cross_validate[0 if fit._wide else 1](
            self._handle, rms.ctypes.data, ctypes.byref(points), ex.ctypes.data, ex.strides[0],
            ey.ctypes.data, ey.strides[0], checked.ctypes.data, checked.strides[0]))
        return CrossValidation(rms[0], points.value, ex, ey, checked.astype(bool))
