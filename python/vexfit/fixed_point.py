"""Fixed-point texts of the module's reals, digit for digit as the program
writes them.

The program prints a coordinate with d decimals as the correctly rounded
decimal of the exact binary value, ties to even (only exact ties are
ties): v = (-1)^sign m 2^e, so v 10^d = m 5^d 2^(e + d) is an exact
rational whose nearest integer N gives the digits.  So do these functions,
on Python integers, for every value of numpy.longdouble (x87 80-bit),
numpy.float64 or a binary128 long double.  A long double converted to a
double first keeps only 53 of its 64 significant bits, which changes the
last printed decimal wherever the two values lie on either side of a
half-way point.

The sign: a negative value keeps its minus sign when every printed digit
is zero ("-0.0000"); zero itself, of either sign, has none.  A value that
is not finite prints as stars, d + 2 of them or the field's width, as in
the program's result files.  Decimals 0 to 18 (the program's files have 0
to 9).
"""

import numpy as np

from . import reals

_DIGIT_CHUNK = 4000  # below the interpreter's limit on str(int) (4300)
_TEN_CHUNK = 10 ** _DIGIT_CHUNK


def _digits(n):
    """The decimal digits of n >= 0, also beyond the interpreter's limit
    on the length of str(int)."""
    if n < _TEN_CHUNK:
        return str(n)
    parts = []
    while n >= _TEN_CHUNK:
        n, r = divmod(n, _TEN_CHUNK)
        parts.append(str(r).rjust(_DIGIT_CHUNK, "0"))
    parts.append(str(n))
    return "".join(reversed(parts))


def _text(sign, m, e, kind, decimals):
    if kind != "finite":
        return "*" * (decimals + 2)
    scaled = m * 10 ** decimals
    if e >= 0:
        n = scaled << e
    else:
        s = -e
        n = scaled >> s
        rest = scaled - (n << s)
        half = 1 << (s - 1)
        if rest > half or (rest == half and n & 1):
            n += 1
    digits = _digits(n)
    if decimals > 0:
        digits = digits.rjust(decimals + 1, "0")
        digits = digits[:-decimals] + "." + digits[-decimals:]
    return "-" + digits if sign and m != 0 else digits


def _check(decimals):
    if not isinstance(decimals, (int, np.integer)) or isinstance(decimals, bool) or not 0 <= decimals <= 18:
        raise ValueError("decimals must be an integer from 0 to 18")
    return int(decimals)


def fixed(value, decimals):
    """The text of one real (a numpy scalar, or a Python float taken as
    a double) with `decimals` digits after the point, no filling."""
    decimals = _check(decimals)
    a = value if isinstance(value, (np.generic, np.ndarray)) else np.float64(value)
    (sign, m, e, kind), = reals.decompose(np.asarray(a).reshape(1))
    return _text(sign, m, e, kind, decimals)


def fixed_texts(values, decimals):
    """The texts of every element of a numpy array (C order), as a list of
    str."""
    decimals = _check(decimals)
    return [_text(sign, m, e, kind, decimals) for sign, m, e, kind in reals.decompose(np.asarray(values))]


def field(value, width, decimals):
    """The text right-aligned in `width` characters, filled with blanks on
    the left and never cut, as the program's fields (stars across the
    whole field for a value that is not finite)."""
    text = fixed(value, decimals)
    return "*" * max(width, len(text)) if text.startswith("*") else text.rjust(width)
