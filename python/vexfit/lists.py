"""Coordinate lists transformed line for line as the program's --apply
transforms them, so that a list cut into parts (the partitions of a Dask
bag, the chunks of a pool) and put together again gives its output byte
for byte.

The grammar is that of xy1: fields are maximal runs of bytes other than
NUL, TAB, blank, comma and semicolon; a CR is dropped wherever it stands
(it neither ends nor splits a field, and belongs to the field it stands
in).  A point line has at least three fields and a first field other
than "0"; fields 2 and 3 are x and y (coordinate_text).  Each point line
is written again with those two fields replaced by the final X and Y,
fixed-point with the given decimals (fixed_point), and every other byte
as it was: the point number, further fields, separators, the line end.
Skipped lines, lines with an invalid coordinate, points whose result is
not finite and everything from the first Ctrl-Z (byte 26) on are copied
unchanged.  Lines are bytes (a list is Windows-1250 text, which is never
decoded here); a line read as text through latin-1 is the same bytes.
"""

import re

import numpy as np

from . import coordinate_text, fixed_point, reals

END_OF_DATA = b"\x1a"

_FIELD = re.compile(rb"[^\x00\t ,;\r]+(?:\r+[^\x00\t ,;\r]+)*")


class Counts:
    """What a part of a list held: lines, points transformed, lines with an
    invalid coordinate (copied unchanged)."""

    def __init__(self, lines=0, points=0, invalid=0):
        self.lines, self.points, self.invalid = lines, points, invalid

    def __add__(self, other):
        return Counts(self.lines + other.lines, self.points + other.points, self.invalid + other.invalid)

    def __repr__(self):
        return "Counts(lines=%d, points=%d, invalid=%d)" % (self.lines, self.points, self.invalid)


def _fields(line):
    """The spans (begin, end) of fields 1 to 3 of a line without its LF,
    None when it has fewer than three."""
    spans = []
    for match in _FIELD.finditer(line):
        spans.append(match.span())
        if len(spans) == 3:
            return spans
    return None


def _text(line, span):
    return line[span[0]:span[1]].replace(b"\r", b"")


def transform_lines(transformation, lines, decimals, correct=True, ended=False):
    """The output of a run of consecutive lines of a list: (out, ended,
    counts).  lines: bytes, each with its LF (the last line of the list
    may lack it); transformation: a vexfit.SavedTransformation (its
    correction) or a vexfit.Fit; correct=False: the model alone
    (--no-hausbrandt).  ended: the data of the list ended (a Ctrl-Z)
    before these lines, which are then copied; the ended returned says
    whether it has ended at their end.  out is a list of bytes, one a
    line, whose concatenation is the output of these lines."""
    fmt = reals.format_of(np.longdouble)
    out, pending, x_bits, y_bits = [], [], [], []
    counts = Counts()
    for line in lines:
        if ended:
            out.append(line)
            continue
        cut = line.find(END_OF_DATA)
        if cut >= 0:
            # The bytes before the Ctrl-Z are the last line of the data.
            ended = True
            rest = line[cut:]
            line = line[:cut]
            if not line:
                out.append(rest)
                continue
        else:
            rest = None
        counts.lines += 1
        body = line[:-1] if line.endswith(b"\n") else line
        spans = _fields(body)
        if spans is not None and _text(body, spans[0]) != b"0":
            xb = coordinate_text.parse_bits(_text(body, spans[1]), fmt)
            yb = coordinate_text.parse_bits(_text(body, spans[2]), fmt)
            if xb is not None and yb is not None and _finite(xb, fmt) and _finite(yb, fmt):
                pending.append((len(out), line, spans))
                x_bits.append(xb)
                y_bits.append(yb)
                out.append(None)
            else:
                counts.invalid += 1
                out.append(line)
        else:
            out.append(line)
        if rest is not None:
            out.append(rest)
    if pending:
        x = reals.array_of_bits(x_bits, fmt, np.longdouble)
        y = reals.array_of_bits(y_bits, fmt, np.longdouble)
        X, Y = transformation.transform(x, y, correct=correct)[:2]
        X_parts, Y_parts = reals.decompose(X), reals.decompose(Y)
        for (index, line, spans), xp, yp in zip(pending, X_parts, Y_parts):
            if xp[3] != "finite" or yp[3] != "finite":
                counts.invalid += 1
                out[index] = line
                continue
            (b1, e1), (b2, e2) = spans[1], spans[2]
            out[index] = b"".join((line[:b1], fixed_point._text(*xp, decimals).encode("ascii"), line[e1:b2],
                                   fixed_point._text(*yp, decimals).encode("ascii"), line[e2:]))
            counts.points += 1
    return out, ended, counts


def _finite(bits, fmt):
    return ((bits >> fmt.fraction_bits) & fmt.max_biased) != fmt.max_biased


def split_lines(data):
    """The lines of a list's bytes, each with its LF (the last one may lack
    it): only LF ends a line (bytes.splitlines would cut at CRs too)."""
    lines = [line + b"\n" for line in data.split(b"\n")]
    lines[-1] = lines[-1][:-1]
    return lines if lines[-1] else lines[:-1]


def holds_end_of_data(lines):
    """Whether any of the lines holds a Ctrl-Z (the end of a list's data)."""
    return any(END_OF_DATA in line for line in lines)
