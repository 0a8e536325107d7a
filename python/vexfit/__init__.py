"""Python interface to libvexfit (vexfit2.h) through ctypes.

Fits a planar transformation between two grid systems to control points by
least squares and transforms points with the Hausbrandt correction.  Arrays
in and out are numpy arrays of REAL: numpy.longdouble where the C long
double is wider than a double (80-bit on x86-64), numpy.float64 otherwise,
through the library's double twins (the entries ending in _d).  Strided
arrays (columns of a 2-D array) are passed without a copy.

The library is found, in this order, at the path in the environment
variable VEXFIT_LIBRARY, next to this module (libvexfit.so.3 or
libvexfit.so), or by ctypes.util.find_library("vexfit").
"""

import ctypes
import ctypes.util
import os

import numpy as np

__all__ = ["Fit", "Error", "REAL", "CONFORMAL", "POLYNOMIAL", "ISOMETRIC",
           "unknowns", "library_version", "library_version_number"]

CONFORMAL, POLYNOMIAL, ISOMETRIC = 1, 2, 3
_MODELS = {"conformal": CONFORMAL, "polynomial": POLYNOMIAL, "isometric": ISOMETRIC}
_NO_CORRECTION, _ADD_CORRECTION = 1, 2
_RANK_DEFECT = 3


def _load():
    path = os.environ.get("VEXFIT_LIBRARY")
    if not path:
        here = os.path.dirname(os.path.abspath(__file__))
        for name in ("libvexfit.so.3", "libvexfit.so"):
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


class _DefectD(ctypes.Structure):
    _fields_ = [("column", ctypes.c_int), ("pivot", ctypes.c_double), ("bound", ctypes.c_double)]


def _declare(name, restype, *argtypes):
    f = getattr(_lib, name)
    f.restype = restype
    f.argtypes = argtypes
    return f


_ST = ctypes.c_int32  # vexfit_status
_D = ctypes.c_double
_PD = ctypes.POINTER(_D)
_version = _declare("vexfit_version", ctypes.c_char_p)
_version_number = _declare("vexfit_version_number", ctypes.c_int32)
_message = _declare("vexfit_status_message", ctypes.c_char_p, _ST)
_unknowns = _declare("vexfit_unknowns", ctypes.c_int, ctypes.c_int, ctypes.c_int)
_coefficient_count = _declare("vexfit_coefficient_count", ctypes.c_int, ctypes.c_int, ctypes.c_int)
# The options argument is always NULL: the library's defaults.
_create = _declare("vexfit_fit_create", _ST, ctypes.c_int, ctypes.c_int, ctypes.c_int32,
                   _P, _S, _P, _S, _P, _S, _P, _S, _LD, ctypes.POINTER(_P), ctypes.POINTER(_Defect), _P)
_create_d = _declare("vexfit_fit_create_d", _ST, ctypes.c_int, ctypes.c_int, ctypes.c_int32,
                     _P, _S, _P, _S, _P, _S, _P, _S, _D, ctypes.POINTER(_P), ctypes.POINTER(_DefectD), _P)
_destroy = _declare("vexfit_fit_destroy", None, _P)
_sizes = _declare("vexfit_fit_sizes", _ST, _P, ctypes.POINTER(ctypes.c_int),
                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int32),
                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int32),
                  ctypes.POINTER(ctypes.c_int))
# Each accessor in long double and in double (the _d twin).
_coefficients = (_declare("vexfit_fit_coefficients", _ST, _P, ctypes.POINTER(_LD), ctypes.c_int),
                 _declare("vexfit_fit_coefficients_d", _ST, _P, _PD, ctypes.c_int))
_cofactors = (_declare("vexfit_fit_cofactors", _ST, _P, ctypes.POINTER(_LD), ctypes.c_int),
              _declare("vexfit_fit_cofactors_d", _ST, _P, _PD, ctypes.c_int))
_sum = (_declare("vexfit_fit_sum_of_squares", _ST, _P, ctypes.POINTER(_LD)),
        _declare("vexfit_fit_sum_of_squares_d", _ST, _P, _PD))
_m0 = (_declare("vexfit_fit_m0", _ST, _P, ctypes.POINTER(_LD)), _declare("vexfit_fit_m0_d", _ST, _P, _PD))
_residuals = (_declare("vexfit_fit_residuals", _ST, _P, ctypes.POINTER(_LD), _S, ctypes.POINTER(_LD), _S),
              _declare("vexfit_fit_residuals_d", _ST, _P, _PD, _S, _PD, _S))
_centring = (_declare("vexfit_fit_centring", _ST, _P, *([ctypes.POINTER(_LD)] * 5)),
             _declare("vexfit_fit_centring_d", _ST, _P, *([_PD] * 5)))
_transform = _declare("vexfit_transform", _ST, _P, ctypes.c_size_t,
                      _P, _S, _P, _S, _P, _S, _P, _S, _P, _S, _P, _S, ctypes.c_uint, _P)
_transform_d = _declare("vexfit_transform_d", _ST, _P, ctypes.c_size_t,
                        _P, _S, _P, _S, _P, _S, _P, _S, _P, _S, _P, _S, ctypes.c_uint, _P)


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


def library_version_number():
    """major * 10000 + minor * 100 + patch of the library loaded."""
    return _version_number()


def unknowns(model, degree=1):
    """Number of unknowns u of a model ("conformal", "polynomial",
    "isometric"): 2d + 2, (d + 1)(d + 2) or 3."""
    return _unknowns(_MODELS[model], degree)


def _vector(a, n=None, real=None):
    v = np.asarray(a, dtype=REAL if real is None else real)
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
        # Where long double is no wider than double, the double twins; the
        # choice is the module's _WIDE at the time of the fit.
        self._wide = _WIDE
        self._real = np.longdouble if self._wide else np.float64
        x1 = _vector(x1, real=self._real)
        n = x1.shape[0]
        y1, x2, y2 = (_vector(a, n, self._real) for a in (y1, x2, y2))
        handle = _P()
        defect = _Defect() if self._wide else _DefectD()
        create = _create if self._wide else _create_d
        status = create(_MODELS[model], degree, n,
                        x1.ctypes.data, x1.strides[0], y1.ctypes.data, y1.strides[0],
                        x2.ctypes.data, x2.strides[0], y2.ctypes.data, y2.strides[0],
                        precision, ctypes.byref(handle), ctypes.byref(defect), None)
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

    def _out(self, n):
        """n reals for the library to write: long doubles read back without
        passing through Python floats, or doubles."""
        if self._wide:
            out = _Out(n)
            return out, out.pointer, out.values
        a = np.zeros(n, dtype=np.float64)
        return a, a.ctypes.data_as(_PD), lambda: a

    def _entry(self, pair):
        return pair[0] if self._wide else pair[1]

    def _reals(self, pair, count):
        _, pointer, values = self._out(count)
        _check(self._entry(pair)(self._handle, pointer, count))
        return values()

    def _scalar(self, pair):
        _, pointer, values = self._out(1)
        _check(self._entry(pair)(self._handle, pointer))
        return values()[0]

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
        (_, px, vx), (_, py, vy) = self._out(self.n), self._out(self.n)
        size = ctypes.sizeof(_LD) if self._wide else 8
        _check(self._entry(_residuals)(self._handle, px, size, py, size))
        return vx(), vy()

    @property
    def centring(self):
        """(scale, xo, yo, Xo, Yo)."""
        parts = [self._out(1) for _ in range(5)]
        _check(self._entry(_centring)(self._handle, *[p for _, p, _ in parts]))
        return tuple(values()[0] for _, _, values in parts)

    def transform(self, x, y, correct=True):
        """Transforms the points (x[i], y[i]).  Returns (X, Y, dx, dy): the
        final coordinates (model plus the Hausbrandt correction) and the
        correction; with correct=False the model values and zeros.  Raises
        Error when a coordinate is not finite (after transforming all)."""
        x = _vector(x, real=self._real)
        y = _vector(y, x.shape[0], self._real)
        n = x.shape[0]
        X, Y, dx, dy = (np.empty(n, dtype=self._real) for _ in range(4))
        flags = _ADD_CORRECTION if correct else _NO_CORRECTION
        entry = _transform if self._wide else _transform_d
        _check(entry(self._handle, n, x.ctypes.data, x.strides[0], y.ctypes.data, y.strides[0],
                     X.ctypes.data, X.strides[0], Y.ctypes.data, Y.strides[0],
                     dx.ctypes.data, dx.strides[0], dy.ctypes.data, dy.strides[0], flags, None))
        return X, Y, dx, dy
