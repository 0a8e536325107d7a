"""The post-transformation correction that a saved transformation of
format version 2 records, restored from its constants without fitting it
again (vexfit_correction_restore of vexfit_correction.h), as --apply
restores it: the points it corrects get the reals of --apply.
"""

import ctypes

import numpy as np

from . import _lib, _P, _S, _ST, _LD, _D, _check, _put_real, _vector, _ADD_CORRECTION

_KINDS = {"none": 0, "hausbrandt": 1, "collocation": 2, "tps": 3}
_COVARIANCES = {"gaussian": 1, "exponential": 2}


def _params(real):
    class Params(ctypes.Structure):
        _fields_ = [("size", ctypes.c_size_t), ("kind", ctypes.c_int32), ("covariance", ctypes.c_int32),
                    ("c0", real), ("length", real), ("noise", real), ("smoothing", real),
                    ("normalising_distance", real), ("degrees_of_freedom", real)]
    return Params


_Params, _ParamsD = _params(_LD), _params(_D)


def _declare(name, restype, *argtypes):
    f = getattr(_lib, name)
    f.restype = restype
    f.argtypes = argtypes
    return f


_restore = (_declare("vexfit_correction_restore", _ST, _P, ctypes.POINTER(_Params), ctypes.POINTER(_P), _P),
            _declare("vexfit_correction_restore_d", _ST, _P, ctypes.POINTER(_ParamsD), ctypes.POINTER(_P), _P))
_destroy = _declare("vexfit_correction_destroy", None, _P)
# correction, count, then x, y, X, Y, dx, dy, m each with its byte
# stride, flags, options.
_transform = (_declare("vexfit_correction_transform", _ST, _P, ctypes.c_size_t, *([_P, _S] * 7), ctypes.c_uint, _P),
              _declare("vexfit_correction_transform_d", _ST, _P, ctypes.c_size_t, *([_P, _S] * 7), ctypes.c_uint, _P))


class Restored:
    """The correction of `fit` (a vexfit.Fit) with the saved constants
    (the dict of SavedTransformation.correction)."""

    def __init__(self, fit, constants):
        self._fit, self._constants = fit, dict(constants)
        wide = fit._wide
        params = (_Params if wide else _ParamsD)()
        params.size = ctypes.sizeof(params)
        params.kind = _KINDS[constants["kind"]]
        params.covariance = _COVARIANCES.get(constants.get("covariance"), 0)
        for name in ("c0", "length", "noise", "smoothing"):
            _put_real(params, name, (np.longdouble if wide else np.float64)(constants.get(name, 0)), wide)
        handle = _P()
        _check(_restore[0 if wide else 1](fit._handle, ctypes.byref(params), ctypes.byref(handle), None))
        self._handle = handle

    def __del__(self):
        if getattr(self, "_handle", None):
            _destroy(self._handle)
            self._handle = None

    def __reduce__(self):
        return (Restored, (self._fit, self._constants))

    def transform(self, x, y):
        """(X, Y, dx, dy): the corrected coordinates and the correction."""
        real = self._fit._real
        x = _vector(x, real=real)
        y = _vector(y, x.shape[0], real)
        n = x.shape[0]
        X, Y, dx, dy = (np.empty(n, dtype=real) for _ in range(4))
        status = _transform[0 if self._fit._wide else 1](
            self._handle, n, x.ctypes.data, x.strides[0], y.ctypes.data, y.strides[0],
            X.ctypes.data, X.strides[0], Y.ctypes.data, Y.strides[0],
            dx.ctypes.data, dx.strides[0], dy.ctypes.data, dy.strides[0], None, 0, _ADD_CORRECTION, None)
        _check(status)
        return X, Y, dx, dy
