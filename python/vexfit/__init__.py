"""Python interface to libvexfit (vexfit2.h) through ctypes.

Fits a planar transformation between two grid systems to control points by
least squares and transforms points with the Hausbrandt correction.  Arrays
in and out are numpy arrays of REAL: numpy.longdouble where the C long
double is wider than a double (80-bit on x86-64), numpy.float64 otherwise,
through the library's double twins (the entries ending in _d).  Strided
arrays (columns of a 2-D array) are passed without a copy.

The library is found, in this order, at the path in the environment
variable VEXFIT_LIBRARY, next to this module (libvexfit.so.3 or
libvexfit.so), by its SONAME libvexfit.so.3 (the installed package), or
by ctypes.util.find_library("vexfit").

A fit pickles (for the workers of Dask or multiprocessing): it is
restored on the other side from its exact reals, without fitting again,
and transforms bit for bit as the original.  Saved transformations (the
JSON of the program's --save) load with vexfit.load; vexfit.fixed and
vexfit.field print reals digit for digit as the program does, and
vexfit.lists transforms coordinate lists line for line as its --apply.
"""

import ctypes
import ctypes.util
import os

import numpy as np

from . import coordinate_text

__all__ = ["Fit", "Error", "REAL", "CONFORMAL", "POLYNOMIAL", "ISOMETRIC",
           "unknowns", "library_version", "library_version_number",
           "Diagnosis", "Snooping", "ACCEPTED", "SUSPECT", "NO_TEST", "UNCHECKABLE",
           "load", "loads", "SavedTransformation", "SavedTransformationError",
           "fixed", "field", "fixed_texts", "lists"]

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
        # The installed library by its SONAME (the package libvexfit3),
        # then any the system knows.
        try:
            return ctypes.CDLL("libvexfit.so.3")
        except OSError:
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


_RP = ctypes.POINTER(ctypes.c_void_p)


def _restore_params(real):
    """The struct vexfit_restore_params (real _LD) or its _d twin (_D)."""
    class Params(ctypes.Structure):
        _fields_ = ([("size", ctypes.c_size_t), ("model", ctypes.c_int), ("degree", ctypes.c_int),
                     ("n", ctypes.c_int32)]
                    + [(name, _P) for name in ("x1", "y1", "x2", "y2", "vx", "vy")]
                    + [(name + "_stride", _S) for name in ("x1", "y1", "x2", "y2", "vx", "vy")]
                    + [(name, real) for name in ("scale", "xo", "yo", "Xo", "Yo")]
                    + [("coefficients", _P), ("cofactors", _P), ("count", ctypes.c_int),
                       ("sum_of_squares", real)])
    return Params


def _diagnosis_struct(real):
    """The struct vexfit_diagnosis (real _LD) or its _d twin (_D)."""
    class Diagnosis(ctypes.Structure):
        _fields_ = [("alpha", real), ("critical", real), ("df", ctypes.c_int32), ("testable", ctypes.c_int),
                    ("suspects", ctypes.c_int32), ("most_significant", ctypes.c_int32)]
    return Diagnosis


_RestoreParams, _RestoreParamsD = _restore_params(_LD), _restore_params(_D)
_DiagnosisStruct, _DiagnosisStructD = _diagnosis_struct(_LD), _diagnosis_struct(_D)
_restore = (_declare("vexfit_fit_restore", _ST, ctypes.POINTER(_RestoreParams), ctypes.POINTER(_P)),
            _declare("vexfit_fit_restore_d", _ST, ctypes.POINTER(_RestoreParamsD), ctypes.POINTER(_P)))
# vexfit_diagnose: fit, alpha, summary, then leverage, loo_x, loo_y,
# statistic and verdict, each with its byte stride, and the options.
_diagnose = (_declare("vexfit_diagnose", _ST, _P, _LD, ctypes.POINTER(_DiagnosisStruct), *([_P, _S] * 5), _P),
             _declare("vexfit_diagnose_d", _ST, _P, _D, ctypes.POINTER(_DiagnosisStructD), *([_P, _S] * 5), _P))
# vexfit_snoop: fit, alpha, precision, max_steps, removed, statistic,
# m0_after, steps, stop, options.
_snoop = (_declare("vexfit_snoop", _ST, _P, _LD, _LD, ctypes.c_int32, _P, _P, _P,
                   ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_int), _P),
          _declare("vexfit_snoop_d", _ST, _P, _D, _D, ctypes.c_int32, _P, _P, _P,
                   ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_int), _P))

# Verdicts of the point tests (vexfit_verdict) and why snooping stopped.
ACCEPTED, SUSPECT, NO_TEST, UNCHECKABLE = 0, 1, 2, 3
_SNOOP_STOPS = {0: "clean", 1: "undetermined", 2: "limit"}


def _real_value(value, wide):
    """value as the real of the library's entries: a str read exactly
    (coordinate_text), anything else through numpy (a Python float is its
    double, exactly)."""
    if isinstance(value, (str, bytes)):
        parsed = coordinate_text.parse(value, np.longdouble if wide else np.float64)
        if parsed is None:
            raise ValueError("not a number: %r" % (value,))
        return parsed
    return (np.longdouble if wide else np.float64)(value)


def _real_argument(value, wide):
    """A ctypes long double (or double) holding value exactly."""
    v = _real_value(value, wide)
    if not wide:
        return _D(float(v))
    arg = _LD()
    ctypes.memmove(ctypes.addressof(arg), np.array([v], dtype=np.longdouble).ctypes.data, ctypes.sizeof(_LD))
    return arg


def _put_real(struct, name, value, wide):
    if not wide:
        setattr(struct, name, float(value))
        return
    offset = getattr(type(struct), name).offset
    ctypes.memmove(ctypes.addressof(struct) + offset, np.array([value], dtype=np.longdouble).ctypes.data,
                   ctypes.sizeof(_LD))


def _get_real(struct, name, wide):
    if not wide:
        return np.float64(getattr(struct, name))
    out = np.zeros(1, dtype=np.longdouble)
    ctypes.memmove(out.ctypes.data, ctypes.addressof(struct) + getattr(type(struct), name).offset,
                   ctypes.sizeof(_LD))
    return out[0]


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
    uses (a str is read exactly).  Raises Error when the library refuses
    the fit."""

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
                        _real_argument(precision, self._wide), ctypes.byref(handle), ctypes.byref(defect), None)
        if status != 0:
            raise Error(status, defect.column if status == _RANK_DEFECT else None)
        self._handle = handle
        # The handle that holds the QR factor, which the point tests and
        # snooping need; a restored fit gets one when first asked.
        self._factored = self
        self._points = tuple(np.array(a, dtype=self._real) for a in (x1, y1, x2, y2))
        self._precision = _real_value(precision, self._wide)
        self._read_sizes()

    @classmethod
    def restored(cls, model, degree, x1, y1, x2, y2, vx, vy, centring, coefficients, cofactors,
                 sum_of_squares, precision=0.0):
        """A fit from the figures of an earlier one, without fitting again
        (vexfit_fit_restore): the control points with their residuals,
        centring = (scale, xo, yo, Xo, Yo), the coefficients and cofactors
        in report order and the sum of squares.  Given the earlier fit's
        reals exactly, it transforms and reports as that fit did, bit for
        bit.  Raises Error when the library refuses the figures."""
        self = cls.__new__(cls)
        self._wide = _WIDE
        self._real = np.longdouble if self._wide else np.float64
        x1 = _vector(x1, real=self._real)
        n = x1.shape[0]
        columns = [np.ascontiguousarray(x1)] + [np.ascontiguousarray(_vector(a, n, self._real))
                                                for a in (y1, x2, y2, vx, vy)]
        coefficients = np.ascontiguousarray(_vector(coefficients, real=self._real))
        cofactors = np.ascontiguousarray(_vector(cofactors, coefficients.shape[0], self._real))
        params = (_RestoreParams if self._wide else _RestoreParamsD)()
        params.size = ctypes.sizeof(params)
        params.model, params.degree, params.n = _MODELS[model], degree, n
        for name, column in zip(("x1", "y1", "x2", "y2", "vx", "vy"), columns):
            setattr(params, name, column.ctypes.data)
            setattr(params, name + "_stride", column.strides[0])
        for name, value in zip(("scale", "xo", "yo", "Xo", "Yo"), centring):
            _put_real(params, name, _real_value(value, self._wide), self._wide)
        params.coefficients, params.cofactors = coefficients.ctypes.data, cofactors.ctypes.data
        params.count = coefficients.shape[0]
        _put_real(params, "sum_of_squares", _real_value(sum_of_squares, self._wide), self._wide)
        handle = _P()
        _check(_restore[0 if self._wide else 1](ctypes.byref(params), ctypes.byref(handle)))
        self._handle = handle
        self._factored = None
        self._points = tuple(columns[:4])
        self._precision = _real_value(precision, self._wide)
        self._read_sizes()
        return self

    def _read_sizes(self):
        model_, degree_, u, count = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        n_, r = ctypes.c_int32(), ctypes.c_int32()
        _check(_sizes(self._handle, ctypes.byref(model_), ctypes.byref(degree_), ctypes.byref(n_),
                      ctypes.byref(u), ctypes.byref(r), ctypes.byref(count)))
        self.model = {v: k for k, v in _MODELS.items()}[model_.value]
        self.degree, self.n, self.unknowns = degree_.value, n_.value, u.value
        self.redundancy, self._count = r.value, count.value

    def __del__(self):
        if getattr(self, "_handle", None):
            _destroy(self._handle)
            self._handle = None

    def __reduce__(self):
        # The exact reals, restored on the other side (a Dask worker, a
        # process of a pool) without fitting again.
        vx, vy = self.residuals
        x1, y1, x2, y2 = self._points
        return (_unpickle_fit, (self.model, self.degree, x1, y1, x2, y2, vx, vy, self.centring,
                                self.coefficients, self.cofactors, self.sum_of_squares, self._precision))

    @property
    def control_points(self):
        """(x1, y1, x2, y2): copies of the control points fitted."""
        return tuple(a.copy() for a in self._points)

    def _factored_handle(self):
        """The handle with the QR factor: this fit's own, or for a restored
        fit that of the fit of its control points, made once (the same
        figures for the same reals: the library's fit does not depend on
        threads or on the machine's load)."""
        if self._factored is None:
            self._factored = Fit(*self._points, model=self.model, degree=self.degree,
                                 precision=self._precision)
        return self._factored._handle

    def diagnose(self, alpha=None):
        """The tests of the single control points at level alpha (default
        0.001, the long double nearest to it; a str is read exactly, a
        Python float is its double): a Diagnosis.  Raises Error for an
        alpha outside (0, 1)."""
        wide = self._wide
        alpha = _DEFAULT_ALPHA if alpha is None else alpha
        n = self.n
        leverage, loo_x, loo_y, statistic = (np.zeros(n, dtype=self._real) for _ in range(4))
        verdict = np.zeros(n, dtype=np.intc)
        summary = (_DiagnosisStruct if wide else _DiagnosisStructD)()
        arrays = [leverage, loo_x, loo_y, statistic, verdict]
        strides = [a for array in arrays for a in (array.ctypes.data, array.strides[0])]
        _check(_diagnose[0 if wide else 1](self._factored_handle(), _real_argument(alpha, wide),
                                           ctypes.byref(summary), *strides, None))
        return Diagnosis(_get_real(summary, "alpha", wide), _get_real(summary, "critical", wide),
                         summary.df, bool(summary.testable), summary.suspects,
                         None if summary.most_significant < 0 else summary.most_significant,
                         leverage, loo_x, loo_y, statistic, verdict)

    def snoop(self, alpha=None, precision=None, max_steps=-1):
        """Data snooping (vexfit_snoop): while a control point is suspect
        at level alpha (as for diagnose), the one with the largest
        statistic is removed and the others tested again, at most
        max_steps times (no limit when negative).  precision as for the
        fit (default: this fit's).  A Snooping."""
        wide = self._wide
        alpha = _DEFAULT_ALPHA if alpha is None else alpha
        precision = self._precision if precision is None else precision
        size = max(self.n if max_steps < 0 else max_steps, 1)
        removed = np.zeros(size, dtype=np.int32)
        statistic, m0_after = np.zeros(size, dtype=self._real), np.zeros(size, dtype=self._real)
        steps, stop = ctypes.c_int32(), ctypes.c_int()
        _check(_snoop[0 if wide else 1](self._factored_handle(), _real_argument(alpha, wide),
                                        _real_argument(precision, wide), max_steps, removed.ctypes.data,
                                        statistic.ctypes.data, m0_after.ctypes.data, ctypes.byref(steps),
                                        ctypes.byref(stop), None))
        k = steps.value
        return Snooping(removed[:k].copy(), statistic[:k].copy(), m0_after[:k].copy(), _SNOOP_STOPS[stop.value])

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


class Diagnosis:
    """The point tests of a fit (vexfit_diagnose): the level alpha, the
    critical value F_{1-alpha}(2, df) (0 without a test), df = r - 2,
    whether a test was possible, the number of suspects and the index of
    the most significant one (None when there is none); per control point,
    in the fit's order, the leverage, the leave-one-out residuals loo_x,
    loo_y, the statistic T and the verdict (ACCEPTED, SUSPECT, NO_TEST,
    UNCHECKABLE)."""

    def __init__(self, alpha, critical, df, testable, suspects, most_significant,
                 leverage, loo_x, loo_y, statistic, verdict):
        self.alpha, self.critical, self.df, self.testable = alpha, critical, df, testable
        self.suspects, self.most_significant = suspects, most_significant
        self.leverage, self.loo_x, self.loo_y = leverage, loo_x, loo_y
        self.statistic, self.verdict = statistic, verdict

    def __repr__(self):
        return "Diagnosis(df=%d, critical=%s, suspects=%d, most_significant=%s)" % (
            self.df, self.critical, self.suspects, self.most_significant)


class Snooping:
    """Data snooping's removals in order: the index of each removed control
    point, its statistic in the fit it was removed from, m0 of the fit
    without it (and those before it), and why it stopped: "clean" (no
    suspect left, or no test possible), "undetermined" (the fit without
    the next suspect failed) or "limit" (max_steps reached)."""

    def __init__(self, removed, statistic, m0_after, stop):
        self.removed, self.statistic, self.m0_after, self.stop = removed, statistic, m0_after, stop

    def __repr__(self):
        return "Snooping(removed=%s, stop=%r)" % (list(self.removed), self.stop)


def _unpickle_fit(model, degree, x1, y1, x2, y2, vx, vy, centring, coefficients, cofactors,
                  sum_of_squares, precision):
    return Fit.restored(model, degree, x1, y1, x2, y2, vx, vy, centring, coefficients, cofactors,
                        sum_of_squares, precision)


_DEFAULT_ALPHA = _real_value("0.001", _WIDE)


# The parts of the package built on the interface above.
from . import fixed_point, lists, saved  # noqa: E402,F401
from .fixed_point import fixed, field, fixed_texts  # noqa: E402
from .saved import load, loads, SavedTransformation, SavedTransformationError  # noqa: E402
