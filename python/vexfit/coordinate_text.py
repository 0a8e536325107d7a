"""Coordinate texts read as the program reads them, to the nearest real.

The grammar is the program's (that of the lists xy1 and xy2 and of the
exact texts of a saved transformation): an optional sign, digits, an
optional point with digits, at least one digit or the point, and an
optional exponent: "E" or "e", an optional sign and digits, taken while
the exponent so far is below 500 (a further digit makes the text
invalid).  "." alone is zero.  The value of the decimal text is rounded
once to the nearest value of the real's format, ties to even; beyond the
largest finite value the text is invalid (None), below half the smallest
subnormal it is a zero of its sign.  Nothing passes through a double.

Digit strings longer than 12 000 significant digits are cut to 12 000
and a 1 appended for the rest, as the program does: every value that can
decide a rounding of the 80-bit format has fewer significant digits, so
the shortened text rounds as the whole one.
"""

import re

import numpy as np

from . import reals

_GRAMMAR = re.compile(rb"([+-]?)([0-9]*)(?:(\.)([0-9]*))?(?:[Ee]([+-]?)([0-9]*))?")
_KEPT_DIGITS = 12000
_INT_CHUNK = 4000  # below the interpreter's limit on int(str) (4300)


def _integer(digits):
    if len(digits) <= _INT_CHUNK:
        return int(digits)
    n = 0
    for k in range(0, len(digits), _INT_CHUNK):
        part = digits[k:k + _INT_CHUNK]
        n = n * 10 ** len(part) + int(part)
    return n


def parse_parts(text):
    """(negative, S, q, k) with the value (-1)^negative S 10^q, S the k
    significant digits as an integer (0 and k = 0 for a zero), or None
    when the text is no coordinate."""
    if isinstance(text, str):
        try:
            text = text.encode("ascii")
        except UnicodeEncodeError:
            return None
    match = _GRAMMAR.fullmatch(text)
    if match is None:
        return None
    sign, whole, point, fraction, exponent_sign, exponent_digits = match.groups()
    fraction = fraction or b""
    if not whole and not point:
        return None
    exponent = 0
    for k, c in enumerate(exponent_digits or b""):
        if exponent >= 500:
            return None
        exponent = exponent * 10 + (c - 48)
    if exponent_sign == b"-":
        exponent = -exponent
    negative = sign == b"-"
    digits = (whole + fraction).lstrip(b"0")
    if not digits:
        return negative, 0, 0, 0
    kept = digits.rstrip(b"0")
    q = exponent - len(fraction) + (len(digits) - len(kept))
    if len(kept) > _KEPT_DIGITS:
        q += len(kept) - _KEPT_DIGITS - 1
        kept = kept[:_KEPT_DIGITS] + b"1"
    return negative, _integer(kept), q, len(kept)


def parse_bits(text, fmt):
    """The stored bits of the value of format fmt (reals.Format) that the
    text denotes, or None when it is no coordinate or overflows."""
    parts = parse_parts(text)
    if parts is None:
        return None
    negative, s, q, count = parts
    if s == 0:
        return reals.bits_of(int(negative), 0, fmt.emin, fmt)
    # Far outside the format's range the result is decided without the
    # powers of ten: at least 10^4933 overflows every format here, and
    # below 10^-4966 everything rounds to zero.
    lead = q + count - 1  # 10^lead <= |value| < 10^(lead + 1)
    if lead >= 4933:
        return None
    if lead < -4966:
        return reals.bits_of(int(negative), 0, fmt.emin, fmt)
    rounded = reals.round_rational(s * 10 ** q, 1, fmt) if q >= 0 else reals.round_rational(s, 10 ** -q, fmt)
    if rounded is None:
        return None
    m, e = rounded
    return reals.bits_of(int(negative), m, e, fmt)


def parse(text, dtype=np.longdouble):
    """The real of dtype (numpy.longdouble unless given) that the text
    denotes, or None when it is no coordinate or overflows."""
    fmt = reals.format_of(dtype)
    bits = parse_bits(text, fmt)
    return None if bits is None else reals.array_of_bits([bits], fmt, dtype)[0]
