"""Python interface to libvexfit (vexfit2.h) through ctypes.

Fits a planar transformation between two grid systems to control points by
least squares and transforms points with the Hausbrandt correction.  Arrays
in and out are numpy arrays of REAL: numpy.longdouble where the C long
double is wider than a double (80-bit on x86-64), numpy.float64 otherwise.
Strided arrays (columns of a 2-D array) are passed without a copy.

The library is found, in this order, at the path in the environment
variable VEXFIT_LIBRARY, next to this module (libvexfit.so.2 or
libvexfit.so), or by ctypes.util.find_library("vexfit").
"""

import ctypes
import ctypes.util
import os

import numpy as np

__all__ = ["Fit", "Error", "REAL", "CONFORMAL", "POLYNOMIAL", "ISOMETRIC",
           "unknowns", "library_version"]

CONFORMAL, POLYNOMIAL, ISOMETRIC = 1, 2, 3
_MODELS = {"conformal": CONFORMAL, "polynomial": POLYNOMIAL, "isometric": ISOMETRIC}
_NO_CORRECTION, _ADD_CORRECTION = 1, 2
_RANK_DEFECT = 3


def _load():
    path = os.environ.get("VEXFIT_LIBRARY")
    if not path:
        here = os.path.dirname(os.path.abspath(__file__))
        for name in ("libvexfit.so.2", "libvexfit.so"):
            if os.path.exists(os.path.join(here, name)):
                path = os.path.join(here, name)
                break
    if not path:
        path = ctypes.util.find_library("vexfit")
    if not path:
        raise ImportError("libvexfit not found: set VEXFIT_LIBRARY to its path")
    return ctypes.CDLL(path)


_lib = _load()
_P = ctypes.c_void_p
_S = ctypes.c_ssize_t  # ptrdiff_t
_LD = ctypes.c_longdouble

# numpy.longdouble is the C long double when the sizes agree; where long
# double is no wider than double the long double entries are the double ones.
_WIDE = (np.dtype(np.longdouble).itemsize == ctypes.sizeof(_LD)
         and np.finfo(np.longdouble).nmant > np.finfo(np.float64).nmant)
REAL = np.longdouble if _WIDE else np.float64


class _Defect(ctypes.Structure):
    _fields_ = [("column", ctypes.c_int), ("pivot", _LD), ("bound", _LD)]


def _declare(name, restype, *argtypes):
    f = getattr(_lib, name)
    f.restype = restype
    f.argtypes = argtypes
    return f


_version = _declare("vexfit_version", ctypes.c_char_p)
_message = _declare("vexfit_status_message", ctypes.c_char_p, ctypes.c_int)
_unknowns = _declare("vexfit_unknowns", ctypes.c_int, ctypes.c_int, ctypes.c_int)
_coefficient_count = _declare("vexfit_coefficient_count", ctypes.c_int, ctypes.c_int, ctypes.c_int)
_create = _declare("vexfit_fit_create", ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int32,
                   _P, _S, _P, _S, _P, _S, _P, _S, _LD, ctypes.POINTER(_P), ctypes.POINTER(_Defect))
_create_d = _declare("vexfit_fit_create_d", ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int32,
                     _P, _S, _P, _S, _P, _S, _P, _S, ctypes.c_double, ctypes.POINTER(_P),
                     ctypes.POINTER(_Defect))
_destroy = _declare("vexfit_fit_destroy", None, _P)
_sizes = _declare("vexfit_fit_sizes", ctypes.c_int, _P, ctypes.POINTER(ctypes.c_int),
                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int32),
                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int32),
                  ctypes.POINTER(ctypes.c_int))
_coefficients = _declare("vexfit_fit_coefficients", ctypes.c_int, _P, ctypes.POINTER(_LD), ctypes.c_int)
_cofactors = _declare("vexfit_fit_cofactors", ctypes.c_int, _P, ctypes.POINTER(_LD), ctypes.c_int)
_sum = _declare("vexfit_fit_sum_of_squares", ctypes.c_int, _P, ctypes.POINTER(_LD))
_m0 = _declare("vexfit_fit_m0", ctypes.c_int, _P, ctypes.POINTER(_LD))
_residuals = _declare("vexfit_fit_residuals", ctypes.c_int, _P, ctypes.POINTER(_LD), _S,
                      ctypes.POINTER(_LD), _S)
_centring = _declare("vexfit_fit_centring", ctypes.c_int, _P, *([ctypes.POINTER(_LD)] * 5))
_transform = _declare("vexfit_transform", ctypes.c_int, _P, ctypes.c_size_t,
                      _P, _S, _P, _S, _P, _S, _P, _S, _P, _S, _P, _S, ctypes.c_uint)
_transform_d = _declare("vexfit_transform_d", ctypes.c_int, _P, ctypes.c_size_t,
                        _P, _S, _P, _S, _P, _S, _P, _S, _P, _S, _P, _S, ctypes.c_uint)


class Error(Exception):
    """A failed call: status is the library's code (vexfit_status), message
    its text; column is the unknown (from 1) of a rank defect, 0 when all
    control points lie at one place, None for other failures."""

    def __init__(self, status, column=None):
        self.status = status
        self.message = _message(status).decode()
        self.column = column
        text = self.message if column is None else "%s (column %d)" % (self.message, column)
        super().__init__(text)


def _check(status):
    if status != 0:
        raise Error(status)


def library_version():
    return _version().decode()


def unknowns(model, degree=1):
    """Number of unknowns u of a model ("conformal", "polynomial",
    "isometric"): 2d + 2, (d + 1)(d + 2) or 3."""
    return _unknowns(_MODELS[model], degree)


def _vector(a, n=None):
    v = np.asarray(a, dtype=REAL)
    if v.ndim != 1 or (n is not None and v.shape[0] != n):
        raise ValueError("expected a one-dimensional array of %s values" % (n if n is not None else "n"))
    return v


_SAME = np.dtype(np.longdouble).itemsize == ctypes.sizeof(_LD)


class _Out:
    """n long doubles for the library to write, read back without passing
    through Python floats (which would round them to double)."""

    def __init__(self, n):
        if _SAME:
            self.array = np.zeros(n, dtype=np.longdouble)
            self.pointer = self.array.ctypes.data_as(ctypes.POINTER(_LD))
        else:
            self.array = (_LD * n)()
            self.pointer = self.array

    def values(self):
        if _SAME:
            return self.array.astype(REAL)
        return np.array([float(v) for v in self.array], dtype=REAL)


class Fit:
    """Least-squares fit of `model` of `degree` to the control points
    (x1[i], y1[i]) -> (x2[i], y2[i]).  precision: the uncertainty of x1 and
    y1 in their unit (0: the library's default floor), which the rank test
    uses.  Raises Error when the library refuses the fit."""

    def __init__(self, x1, y1, x2, y2, model="conformal", degree=1, precision=0.0):
        x1 = _vector(x1)
        n = x1.shape[0]
        y1, x2, y2 = _vector(y1, n), _vector(x2, n), _vector(y2, n)
        handle = _P()
        defect = _Defect()
        create = _create if _WIDE else _create_d
        status = create(_MODELS[model], degree, n,
                        x1.ctypes.data, x1.strides[0], y1.ctypes.data, y1.strides[0],
                        x2.ctypes.data, x2.strides[0], y2.ctypes.data, y2.strides[0],
                        precision, ctypes.byref(handle), ctypes.byref(defect))
        if status != 0:
            raise Error(status, defect.column if status == _RANK_DEFECT else None)
        self._handle = handle
        model_, degree_, u, count = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        n_, r = ctypes.c_int32(), ctypes.c_int32()
        _check(_sizes(handle, ctypes.byref(model_), ctypes.byref(degree_), ctypes.byref(n_),
                      ctypes.byref(u), ctypes.byref(r), ctypes.byref(count)))
        self.model = {v: k for k, v in _MODELS.items()}[model_.value]
        self.degree, self.n, self.unknowns = degree_.value, n_.value, u.value
        self.redundancy, self._count = r.value, count.value

    def __del__(self):
        if getattr(self, "_handle", None):
            _destroy(self._handle)
            self._handle = None

    def _reals(self, entry, count):
        out = _Out(count)
        _check(entry(self._handle, out.pointer, count))
        return out.values()

    def _scalar(self, entry):
        out = _Out(1)
        _check(entry(self._handle, out.pointer))
        return out.values()[0]

    @property
    def coefficients(self):
        """The coefficients in report order (vexfit2.h)."""
        return self._reals(_coefficients, self._count)

    @property
    def cofactors(self):
        return self._reals(_cofactors, self._count)

    @property
    def sum_of_squares(self):
        return self._scalar(_sum)

    @property
    def m0(self):
        """Unit mean error sqrt(sum of squares / r); 0 when r = 0."""
        return self._scalar(_m0)

    @property
    def residuals(self):
        """(vx, vy): observed minus computed at each control point."""
        vx, vy = _Out(self.n), _Out(self.n)
        size = ctypes.sizeof(_LD)
        _check(_residuals(self._handle, vx.pointer, size, vy.pointer, size))
        return vx.values(), vy.values()

    @property
    def centring(self):
        """(scale, xo, yo, Xo, Yo)."""
        v = _Out(5)
        size = ctypes.sizeof(_LD)
        p = [ctypes.cast(ctypes.addressof(v.pointer.contents) + k * size, ctypes.POINTER(_LD))
             for k in range(5)]
        _check(_centring(self._handle, *p))
        return tuple(v.values())

    def transform(self, x, y, correct=True):
        """Transforms the points (x[i], y[i]).  Returns (X, Y, dx, dy): the
        final coordinates (model plus the Hausbrandt correction) and the
        correction; with correct=False the model values and zeros.  Raises
        Error when a coordinate is not finite (after transforming all)."""
        x = _vector(x)
        y = _vector(y, x.shape[0])
        n = x.shape[0]
        X, Y, dx, dy = (np.empty(n, dtype=REAL) for _ in range(4))
        flags = _ADD_CORRECTION if correct else _NO_CORRECTION
        entry = _transform if _WIDE else _transform_d
        _check(entry(self._handle, n, x.ctypes.data, x.strides[0], y.ctypes.data, y.strides[0],
                     X.ctypes.data, X.strides[0], Y.ctypes.data, Y.strides[0],
                     dx.ctypes.data, dx.strides[0], dy.ctypes.data, dy.strides[0], flags))
        return X, Y, dx, dy
