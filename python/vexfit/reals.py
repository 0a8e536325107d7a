"""The module's reals as exact integers, and exact rationals rounded to them.

A finite binary floating-point value is v = (-1)^sign * m * 2^e with an
integer significand m < 2^p and an integer exponent e; the formats the
module meets are the x87 80-bit extended format (p = 64, the integer bit
stored, the C long double of x86-64 and numpy.longdouble there), IEEE
binary64 (p = 53, numpy.float64, the long double of platforms without a
wider one) and IEEE binary128 (p = 113).  decompose() reads m and e from
the stored bits, compose() writes them back, and round_rational() rounds
a positive rational num / den to the nearest value of the format, ties to
even, with subnormals and overflow as the hardware has them (IEEE 754,
section 4.3.1; the x87 format as in the Intel SDM, vol. 1, 4.2.2).  All
arithmetic is on Python integers, so every result is exact: nothing here
passes through a double.
"""

import numpy as np


class Format:
    """A binary interchange format: its size in bytes as stored, the
    widths of its exponent and fraction fields, and whether the leading
    significand bit is stored (x87) or implicit (IEEE)."""

    def __init__(self, name, size, exponent_bits, fraction_bits, explicit):
        self.name = name
        self.size = size
        self.exponent_bits = exponent_bits
        self.fraction_bits = fraction_bits
        self.explicit = explicit
        self.precision = fraction_bits if explicit else fraction_bits + 1
        self.bias = (1 << (exponent_bits - 1)) - 1
        self.max_biased = (1 << exponent_bits) - 1
        # e of the subnormals (biased exponent 0) and the largest e of a
        # finite value.
        self.emin = 1 - self.bias - (self.precision - 1)
        self.emax = self.max_biased - 1 - self.bias - (self.precision - 1)


X87 = Format("x87 extended", 10, 15, 64, True)
BINARY64 = Format("binary64", 8, 11, 52, False)
BINARY128 = Format("binary128", 16, 15, 112, False)


def format_of(dtype):
    """The format of a numpy floating dtype; ValueError for another."""
    dtype = np.dtype(dtype)
    info = np.finfo(dtype) if dtype.kind == "f" else None
    if info is not None:
        if info.nmant == 52 and dtype.itemsize == 8:
            return BINARY64
        if info.nmant == 63 and dtype.itemsize in (10, 12, 16):
            return X87
        if info.nmant == 112 and dtype.itemsize == 16:
            return BINARY128
    raise ValueError("no exact representation known for %s" % dtype)


def _bits(raw, fmt):
    return int.from_bytes(raw[:fmt.size], "little")


def decompose_bits(bits, fmt):
    """(sign, m, e, kind) of the stored bits: kind 'finite' (v = (-1)^sign
    m 2^e), 'inf' or 'nan' (m, e then 0)."""
    fb, eb = fmt.fraction_bits, fmt.exponent_bits
    sign = (bits >> (fb + eb)) & 1
    biased = (bits >> fb) & fmt.max_biased
    fraction = bits & ((1 << fb) - 1)
    if biased == fmt.max_biased:
        payload = fraction & ((1 << (fb - 1)) - 1) if fmt.explicit else fraction
        return sign, 0, 0, "nan" if payload else "inf"
    if fmt.explicit:
        return sign, fraction, max(biased, 1) - fmt.bias - (fmt.precision - 1), "finite"
    if biased == 0:
        return sign, fraction, fmt.emin, "finite"
    return sign, fraction | (1 << fb), biased - fmt.bias - (fmt.precision - 1), "finite"


def decompose(values):
    """The (sign, m, e, kind) of every element of a numpy array (or of one
    numpy scalar), in C order, as a list."""
    a = np.ascontiguousarray(values)
    fmt = format_of(a.dtype)
    raw = a.reshape(-1).view(np.uint8).reshape(-1, a.dtype.itemsize)
    return [decompose_bits(_bits(bytes(row), fmt), fmt) for row in raw]


def bits_of(sign, m, e, fmt):
    """The stored bits of (-1)^sign m 2^e, which must be a value of the
    format: m < 2^p, and m >= 2^(p-1) unless e is emin."""
    p = fmt.precision
    if m >= 1 << (p - 1):
        biased = e + fmt.bias + p - 1
        fraction = m if fmt.explicit else m - (1 << (p - 1))
    else:
        biased, fraction = 0, m
    return (sign << (fmt.fraction_bits + fmt.exponent_bits)) | (biased << fmt.fraction_bits) | fraction


def array_of_bits(bits, fmt, dtype):
    """The numpy array of dtype whose elements have the stored bits given
    (a sequence of integers)."""
    itemsize = np.dtype(dtype).itemsize
    pad = bytes(itemsize - fmt.size)
    raw = b"".join(b.to_bytes(fmt.size, "little") + pad for b in bits)
    return np.frombuffer(raw, dtype=dtype).copy()


def compose(sign, m, e, fmt, dtype):
    """The numpy scalar of dtype holding (-1)^sign m 2^e (see bits_of)."""
    return array_of_bits([bits_of(sign, m, e, fmt)], fmt, dtype)[0]


def _round_half_even(num, den):
    q, r = divmod(num, den)
    twice = 2 * r
    if twice > den or (twice == den and q & 1):
        q += 1
    return q


def round_rational(num, den, fmt):
    """(m, e) of the value of the format nearest to num / den (num >= 0,
    den > 0), ties to even; None when it overflows (rounds beyond the
    largest finite value)."""
    if num == 0:
        return 0, fmt.emin
    p = fmt.precision
    # 2^(a - b - 1) < num / den < 2^(a - b + 1): start from the smaller
    # exponent and take the larger when the quotient reaches 2^p.
    e = num.bit_length() - den.bit_length() - p
    if (num << -e if e < 0 else num) >= ((den << e if e > 0 else den) << p):
        e += 1
    e = max(e, fmt.emin)
    m = _round_half_even(num << -e, den) if e < 0 else _round_half_even(num, den << e)
    if m == 1 << p:
        m >>= 1
        e += 1
    if e > fmt.emax:
        return None
    return m, e
