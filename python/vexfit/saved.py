"""Saved transformations: the JSON file that the program's --save writes,
read as its --apply reads it.

Every real of the file stands twice: as a plain JSON number (the nearest
double, for other readers) under its name and under name + "_exact" as
the shortest decimal text that reads back to the run's 80-bit value.  The
reader takes the exact text (coordinate_text, digit for digit as the
program reads it) and refuses the file when the plain number is not its
double.  It refuses, with the program's Polish messages, a file of another
format or version (it knows versions 1 and 2; version 2 records the
post-transformation correction of the run), a member that is missing, of
the wrong type or not finite, counts that disagree, and a file whose
values are not the fit of its own control points: the control points are
fitted again with the same library and model, and the centring, the
coefficients with their cofactors and mean errors, every residual, the sum
of squares and m0 must agree (to a few units in the last place, so that a
file of an earlier build loads).  The bounds of the program's reader hold
here too: 256 MB, a depth of 12, 100 000 values outside the control
points, 64 members a control point, 200 000 control points.

load(path) gives a SavedTransformation: its transform() gives, for the
same points, the very reals of --apply (the fit restored from the file's
reals, with the file's correction), which vexfit.fixed prints as --apply
prints them.
"""

import json
import os

import numpy as np

from . import coordinate_text
from . import _correction

FORMAT = "transformacja-plaska/przeksztalcenie"
VERSION, CORRECTION_VERSION = 1, 2
# Version 3 carries a conversion between reference systems through PROJ
# before the fit, which this package does not perform.
CONVERSION_VERSION = 3
MODEL_IDS = {1: "conformal", 2: "polynomial", 3: "isometric"}
CORRECTION_KINDS = ("none", "hausbrandt", "collocation", "tps")
COVARIANCES = ("gaussian", "exponential")

_MAX_BYTES = 256 << 20
_MAX_DEPTH = 12
_MAX_VALUES = 100000
_MAX_POINT_VALUES = 64
_MAX_POINTS = 200000
_MAX_NAME_BYTES = 64


class SavedTransformationError(ValueError):
    """A file that is not a complete saved transformation, or one whose
    values disagree with its own control points; the text is the
    program's Polish message, naming the member."""


class _Refused(Exception):
    pass


def _refuse(why):
    raise _Refused("niepoprawny plik transformacji: " + why)


def _inconsistent(why):
    raise _Refused("niespójny plik transformacji (zmieniony po zapisaniu?): " + why)


def coefficient_name(model, degree, k):
    """The name of coefficient k = 1..K (report order) of model id 1..3:
    "a[0]", "b[0]", ... or, for the general polynomial, "a[0,0]", ..."""
    if model != 2:
        return ("a[" if (k - 1) % 2 == 0 else "b[") + str((k - 1) // 2) + "]"
    h = (degree + 1) * (degree + 2) // 2
    letter = "b[" if k > h else "a["
    p = (k - 1) % h
    for i in range(degree + 1):
        if p <= degree - i:
            return "%s%d,%d]" % (letter, i, p)
        p -= degree - i + 1
    return "?"


def _unknowns(model, degree):
    return {1: 2 * degree + 2, 2: (degree + 1) * (degree + 2), 3: 3}[model]


def _coefficient_count(model, degree):
    return 4 if model == 3 else _unknowns(model, degree)


# --- the JSON text, with the program's bounds ---------------------------------

class _Object(dict):
    """A JSON object (the last of repeated keys wins, as in the program's
    reader) that remembers which keys were repeated."""
    repeated = frozenset()


def _pairs(pairs):
    o = _Object(pairs)
    if len(o) != len(pairs):
        seen, repeated = set(), set()
        for key, _ in pairs:
            (repeated if key in seen else seen).add(key)
        o.repeated = frozenset(repeated)
    return o


def _no_constant(name):
    raise _Refused("niepoprawny plik transformacji: to nie jest poprawny tekst JSON")


def _float(text):
    v = float(text)
    if v in (float("inf"), float("-inf")):
        raise _Refused("niepoprawny plik transformacji: liczba w tekście JSON poza zakresem liczb, które program czyta")
    return v


def _has_surrogate(s):
    return any(0xD800 <= ord(c) <= 0xDFFF for c in s)


def _bounded(tree):
    """Walks the parsed tree as the program's reader follows its parse:
    the depth, the values outside the control points and within each, and
    texts that are no Unicode (lone surrogates)."""
    counted = [0]

    def count(inside_point, point_count, where):
        if inside_point:
            point_count[0] += 1
            if point_count[0] > _MAX_POINT_VALUES:
                _refuse(where + " ma za dużo pól")
        else:
            counted[0] += 1
            if counted[0] > _MAX_VALUES:
                _refuse("ponad %d wartości poza punktami dostosowania" % _MAX_VALUES)

    def walk(value, depth, inside_point, point_count, where):
        if isinstance(value, (dict, list)):
            if depth >= _MAX_DEPTH:
                _refuse("zagnieżdżenie głębsze niż %d poziomów" % _MAX_DEPTH)
            items = value.items() if isinstance(value, dict) else ((None, v) for v in value)
            for key, item in items:
                if key is not None:
                    if _has_surrogate(key):
                        _refuse("to nie jest poprawny tekst JSON")
                    count(inside_point, point_count, where)
                walk(item, depth + 1, inside_point, point_count, where)
        else:
            if isinstance(value, str) and _has_surrogate(value):
                _refuse("to nie jest poprawny tekst JSON")
            count(inside_point, point_count, where)

    if not isinstance(tree, dict):
        walk(tree, 0, False, None, "")
        return
    for key, value in tree.items():
        count(False, None, "")
        if _has_surrogate(key):
            _refuse("to nie jest poprawny tekst JSON")
        if key == "control_points" and isinstance(value, dict):
            if "points" in value.repeated:
                _refuse("pole control_points.points podane dwa razy")
            for inner_key, inner in value.items():
                count(False, None, "")
                points = isinstance(inner, list) and inner_key == "points"
                if not points:
                    walk(inner, 2, False, None, "")
                    continue
                if len(inner) > _MAX_POINTS:
                    _refuse("ponad %d punktów dostosowania" % _MAX_POINTS)
                for i, point in enumerate(inner):
                    where = "control_points.points[%d]" % i
                    if not isinstance(point, dict):
                        _refuse(where + " nie jest obiektem")
                    walk(point, 3, True, [0], where)
        else:
            walk(value, 1, False, None, "")


def _parse_json(data):
    if len(data) > _MAX_BYTES:
        _refuse("plik jest za duży (ponad 256 MB)")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        _refuse("to nie jest poprawny tekst JSON (bajt %d)" % (e.start + 1))
    if text.startswith("\ufeff"):
        text = text[1:]
    try:
        tree = json.loads(text, object_pairs_hook=_pairs, parse_constant=_no_constant, parse_float=_float)
    except json.JSONDecodeError as e:
        _refuse("to nie jest poprawny tekst JSON (bajt %d)" % (len(text[:e.pos].encode("utf-8")) + 1))
    except RecursionError:
        _refuse("zagnieżdżenie głębsze niż %d poziomów" % _MAX_DEPTH)
    _bounded(tree)
    return tree


# --- members -------------------------------------------------------------------

def _path(where, name):
    return name if not where else where + "." + name


def _member(o, where, name):
    if not isinstance(o, dict):
        _refuse((where or "całość") + " nie jest obiektem")
    if name not in o:
        _refuse("brak pola " + _path(where, name))
    return o[name]


def _text(o, where, name):
    v = _member(o, where, name)
    if not isinstance(v, str):
        _refuse("pole " + _path(where, name) + " nie jest tekstem")
    return v


def _integer(o, where, name, lo, hi):
    v = _member(o, where, name)
    # A JSON integer as the program reads it: one that fits in 64 bits
    # (a larger one is read as a real number).
    if not isinstance(v, int) or isinstance(v, bool) or not -(1 << 63) <= v < (1 << 64):
        _refuse("pole " + _path(where, name) + " nie jest liczbą całkowitą")
    x = min(v, 1 << 62)
    if x < lo or x > hi:
        _refuse("pole %s = %d spoza zakresu %d..%d" % (_path(where, name), x, lo, hi))
    return x


def _real(o, where, name):
    exact_name = name + "_exact"
    e = _member(o, where, exact_name)
    if not isinstance(e, str):
        _refuse("pole " + _path(where, exact_name) + " nie jest tekstem")
    v = coordinate_text.parse(e, np.longdouble)
    if v is None or not np.isfinite(v):
        _refuse('pole %s = "%s" nie jest skończoną liczbą' % (_path(where, exact_name), e[:40]))
    plain = _member(o, where, name)
    with np.errstate(over="ignore"):
        nearest = np.float64(v)
    if plain is None and not np.isfinite(nearest):
        return v
    if not isinstance(plain, (int, float)) or isinstance(plain, bool):
        _refuse("pole " + _path(where, name) + " nie jest liczbą")
    try:
        d = float(plain)
    except OverflowError:
        d = float("inf")
    if not np.isfinite(d) or d != nearest:
        _refuse("pole %s nie zgadza się z %s" % (_path(where, name), _path(where, exact_name)))
    return v


def _is_hex64(s):
    return len(s) == 64 and all(c in "0123456789abcdef" for c in s)


def _correction_of(o):
    kind = _text(o, "correction", "kind")
    if kind not in CORRECTION_KINDS:
        _refuse('pole correction.kind = "%s" nie jest znaną wartością' % kind[:40])
    c = {"kind": kind}
    if kind == "collocation":
        covariance = _text(o, "correction", "covariance")
        if covariance not in COVARIANCES:
            _refuse('pole correction.covariance = "%s" nie jest znaną wartością' % covariance[:40])
        c["covariance"] = covariance
        for name in ("c0", "length", "noise"):
            c[name] = _real(o, "correction", name)
        if c["c0"] < 0 or not c["length"] > 0 or c["noise"] < 0:
            _refuse("stałe kolokacji w correction muszą być nieujemne, a correction.length dodatnie")
    elif kind == "tps":
        c["smoothing"] = _real(o, "correction", "smoothing")
        if not c["smoothing"] > 0:
            _refuse("wygładzenie correction.smoothing musi być dodatnie")
    return c


class SavedTransformation:
    """A saved transformation as the file holds it, ready to transform.

    version, program, created; model ("conformal", "polynomial",
    "isometric"), model_id (1..3), degree, unknowns, redundancy, decimals
    (the run's, the default of an application); centring (scale, xo, yo,
    Xo, Yo); coefficients, cofactors, mean_errors (report order, names in
    coefficient_names); sum_of_squares, m0; the control points: names
    (str) and the arrays x1, y1, x2, y2, vx, vy; correction: None (version
    1: Hausbrandt) or a dict with "kind" ("none", "hausbrandt",
    "collocation", "tps") and its constants; xy1_sha256, xy2_sha256;
    source_crs, target_crs (None when not given).  Reals are
    numpy.longdouble, the run's 80-bit values.

    fit is the library's fit restored from those reals (vexfit.Fit): its
    figures are the run's, bit for bit, and its point tests and snooping
    are those of the fit of the saved control points."""

    def transform(self, x, y, correct=True):
        """The points (x[i], y[i]) of the primary system: (X, Y, dx, dy),
        the final coordinates with the saved correction (the Hausbrandt
        correction unless the run recorded another) and the correction;
        with correct=False the model alone (--no-hausbrandt), dx = dy = 0.
        The reals of --apply for the same points."""
        if correct and self._correction is not None:
            return self._correction.transform(x, y)
        return self.fit.transform(x, y, correct=correct)

    def diagnose(self, alpha=None):
        """The point tests of the saved control points (vexfit.Fit.diagnose)."""
        return self.fit.diagnose(alpha)

    def snoop(self, alpha=None, precision=None, max_steps=-1):
        """Data snooping on the saved control points (vexfit.Fit.snoop)."""
        return self.fit.snoop(alpha, precision, max_steps)

    def __reduce__(self):
        return (_from_state, (self.__dict__.copy(),))

    def __repr__(self):
        return "SavedTransformation(%s, degree %d, %d control points)" % (self.model, self.degree, len(self.names))


def _from_state(state):
    s = SavedTransformation.__new__(SavedTransformation)
    s.__dict__.update(state)
    return s


def _structure(tree):
    if not isinstance(tree, dict):
        _refuse("to nie jest obiekt JSON")
    s = SavedTransformation.__new__(SavedTransformation)
    fmt = _text(tree, "", "format")
    if fmt != FORMAT:
        _refuse('nieznany format "%s"' % fmt[:60])
    version = _integer(tree, "", "version", 0, 1000000)
    if version == CONVERSION_VERSION:
        _refuse("transformacja z przeliczeniem układów przez PROJ (wersja formatu %d): pakiet jej nie stosuje, "
                "zastosuj ją programem (transformacja --apply)" % version)
    if version not in (VERSION, CORRECTION_VERSION):
        _refuse("nieobsługiwana wersja formatu %d (program zna wersje %d, %d i %d)"
                % (version, VERSION, CORRECTION_VERSION, CONVERSION_VERSION))
    s.version = version
    s.program = _text(tree, "", "program")
    s.created = _text(tree, "", "created")
    model = _member(tree, "", "model")
    s.model_id = _integer(model, "model", "id", 1, 3)
    s.degree = _integer(model, "model", "degree", 1, 9)
    if s.model_id == 3 and s.degree != 1:
        _refuse("model izometryczny ma stopień 1, nie %d" % s.degree)
    s.model = MODEL_IDS[s.model_id]
    s.unknowns = _unknowns(s.model_id, s.degree)
    if _integer(model, "model", "unknowns", 0, 1000) != s.unknowns:
        _refuse("liczba niewiadomych model.unknowns nie pasuje do modelu i stopnia")
    s.decimals = _integer(tree, "", "decimals", 0, 9)

    c = _member(tree, "", "centring")
    scale = _real(c, "centring", "scale")
    if not scale > 0:
        _refuse("skala numeryczna centring.scale musi być dodatnia")
    s.centring = (scale,) + tuple(_real(c, "centring", name) for name in ("xo", "yo", "Xo", "Yo"))

    coefficients = _member(tree, "", "coefficients")
    if not isinstance(coefficients, list):
        _refuse("pole coefficients nie jest tablicą")
    count = _coefficient_count(s.model_id, s.degree)
    if len(coefficients) != count:
        _refuse("liczba współczynników %d nie pasuje do modelu (%d)" % (len(coefficients), count))
    values, cofactors, errors, names = [], [], [], []
    for k in range(1, count + 1):
        where = "coefficients[%d]" % (k - 1)
        e = coefficients[k - 1]
        expected = coefficient_name(s.model_id, s.degree, k)
        if _text(e, where, "name") != expected:
            _refuse("współczynnik %s powinien być %s" % (where, expected))
        names.append(expected)
        values.append(_real(e, where, "value"))
        cofactors.append(_real(e, where, "cofactor"))
        errors.append(_real(e, where, "mean_error"))
    s.coefficient_names = names
    s.coefficients = np.array(values, dtype=np.longdouble)
    s.cofactors = np.array(cofactors, dtype=np.longdouble)
    s.mean_errors = np.array(errors, dtype=np.longdouble)
    accuracy = _member(tree, "", "accuracy")
    s.sum_of_squares = _real(accuracy, "accuracy", "sum_of_squares")
    s.m0 = _real(accuracy, "accuracy", "m0")

    control = _member(tree, "", "control_points")
    n = _integer(control, "control_points", "count", 1, 200000)
    points = _member(control, "control_points", "points")
    if not isinstance(points, list):
        _refuse("pole control_points.points nie jest tablicą")
    if len(points) != n:
        _refuse("control_points.count = %d, a punktów jest %d" % (n, len(points)))
    if 2 * n < s.unknowns:
        _refuse("za mało punktów dostosowania dla modelu")
    if _integer(model, "model", "redundancy", -1000, 400000) != 2 * n - s.unknowns:
        _refuse("model.redundancy nie zgadza się z liczbą punktów i niewiadomych")
    s.redundancy = 2 * n - s.unknowns
    columns = {name: np.zeros(n, dtype=np.longdouble) for name in ("x1", "y1", "x2", "y2", "vx", "vy")}
    s.names = []
    for i, e in enumerate(points):
        where = "control_points.points[%d]" % i
        name = _text(e, where, "name")
        if len(name.encode("utf-8")) > _MAX_NAME_BYTES:
            _refuse("nazwa punktu " + where + ".name jest za długa")
        s.names.append(name)
        for column, values in columns.items():
            values[i] = _real(e, where, column)
    for column, values in columns.items():
        setattr(s, column, values)

    if version == CORRECTION_VERSION:
        s.correction = _correction_of(_member(tree, "", "correction"))
    elif "correction" in tree:
        _refuse("pole correction w pliku wersji %d" % VERSION)
    else:
        s.correction = None
    inputs = _member(tree, "", "inputs")
    s.xy1_sha256 = _text(inputs, "inputs", "xy1_sha256")
    s.xy2_sha256 = _text(inputs, "inputs", "xy2_sha256")
    if not _is_hex64(s.xy1_sha256) or not _is_hex64(s.xy2_sha256):
        _refuse("skrót SHA-256 w inputs nie ma 64 cyfr szesnastkowych")
    s.source_crs = s.target_crs = None
    if "crs" in tree:
        crs = tree["crs"]
        if not isinstance(crs, dict):
            _refuse("pole crs nie jest obiektem")
        if "source" in crs:
            s.source_crs = _text(crs, "crs", "source")
        if "target" in crs:
            s.target_crs = _text(crs, "crs", "target")
    return s


# --- the file against its own control points ---------------------------------

def _near(a, b, relative, absolute=0):
    d = abs(a - b)
    return d <= absolute or d <= relative * max(abs(a), abs(b))


def exact_text(value):
    """The exact text of a real as the file holds it: the shortest decimal
    that reads back to the same value, in fixed or scientific notation,
    whichever is shorter (fixed on a tie), as std::to_chars writes it."""
    fixed = np.format_float_positional(value, unique=True, trim="-")
    scientific = np.format_float_scientific(value, unique=True, trim="-", exp_digits=2)
    return scientific if len(scientific) < len(fixed) else fixed




def _consistent(s, fitted):
    """The program's check of a file against the fit of its own control
    points (fitted: a vexfit.Fit of them), with its tolerances."""
    relative = np.longdouble("1e-15")
    for name, saved, value in zip(("scale", "xo", "yo", "Xo", "Yo"), s.centring, fitted.centring):
        if not _near(saved, value, relative):
            _inconsistent("centring.%s = %s, a z punktów dostosowania wynika %s" % (name, exact_text(saved), exact_text(value)))
    coefficients, cofactors = fitted.coefficients, fitted.cofactors
    largest = max(abs(c) for c in coefficients)
    for k, name in enumerate(s.coefficient_names):
        if not _near(s.coefficients[k], coefficients[k], np.longdouble("1e-13"), np.longdouble("1e-13") * largest):
            _inconsistent("współczynnik %s = %s, a z punktów dostosowania wynika %s"
                          % (name, exact_text(s.coefficients[k]), exact_text(coefficients[k])))
        if not _near(s.cofactors[k], cofactors[k], np.longdouble("1e-12")):
            _inconsistent("kofaktor współczynnika %s = %s, a z punktów dostosowania wynika %s"
                          % (name, exact_text(s.cofactors[k]), exact_text(cofactors[k])))
    extent = max(np.max(np.abs(a)) for a in (s.x1, s.y1, s.x2, s.y2))
    tolerance = np.longdouble("1e-12") + 64 * np.longdouble("1.0842e-19") * extent
    vx, vy = fitted.residuals
    for i, name in enumerate(s.names):
        for axis, saved, value in (("vx", s.vx[i], vx[i]), ("vy", s.vy[i], vy[i])):
            if not _near(saved, value, 0, tolerance):
                _inconsistent("odchyłka %s punktu %s = %s, a z modelu i punktów dostosowania wynika %s"
                              % (axis, name, exact_text(saved), exact_text(value)))
    n = len(s.names)
    total, m0 = fitted.sum_of_squares, fitted.m0
    if not _near(s.sum_of_squares, total, np.longdouble("1e-12"), tolerance * tolerance * 2 * n):
        _inconsistent("accuracy.sum_of_squares = %s, a z punktów dostosowania wynika %s"
                      % (exact_text(s.sum_of_squares), exact_text(total)))
    if not _near(s.m0, m0, np.longdouble("1e-12"), tolerance):
        _inconsistent("accuracy.m0 = %s, a z punktów dostosowania wynika %s" % (exact_text(s.m0), exact_text(m0)))
    for k, name in enumerate(s.coefficient_names):
        expected = m0 * np.sqrt(cofactors[k])
        if not _near(s.mean_errors[k], expected, np.longdouble("1e-12"), tolerance):
            _inconsistent("błąd średni współczynnika %s = %s, a z punktów dostosowania wynika %s"
                          % (name, exact_text(s.mean_errors[k]), exact_text(expected)))


def loads(data):
    """The saved transformation of a JSON text (bytes, or str); raises
    SavedTransformationError for anything the program's --apply refuses."""
    from . import Fit, Error  # the package's core, loaded before this module is used
    if isinstance(data, str):
        data = data.encode("utf-8")
    try:
        s = _structure(_parse_json(data))
        try:
            fitted = Fit(s.x1, s.y1, s.x2, s.y2, model=s.model, degree=s.degree)
        except Error as e:
            if e.status in (2, 3, 4):  # too few points, a rank defect, not finite
                _inconsistent("zapisane punkty dostosowania nie wyznaczają modelu (%s)" % e.message)
            raise
        _consistent(s, fitted)
        # The reals of the file, as --apply restores them; the fit of its
        # control points serves the point tests.
        s.fit = Fit.restored(s.model, s.degree, s.x1, s.y1, s.x2, s.y2, s.vx, s.vy, s.centring,
                             s.coefficients, s.cofactors, s.sum_of_squares)
        s.fit._factored = fitted
        s._correction = None
        if s.correction is not None and s.correction["kind"] != "hausbrandt":
            s._correction = _correction.Restored(s.fit, s.correction)
    except _Refused as e:
        raise SavedTransformationError(str(e)) from None
    return s


def load(path):
    """The saved transformation in the file at path (loads)."""
    size = os.stat(path).st_size
    if size > _MAX_BYTES:
        raise SavedTransformationError("plik transformacji %s jest za duży (ponad 256 MB)" % path)
    with open(path, "rb") as f:
        data = f.read()
    try:
        return loads(data)
    except SavedTransformationError as e:
        raise SavedTransformationError("%s: %s" % (path, e)) from None
