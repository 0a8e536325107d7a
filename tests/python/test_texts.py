"""The package's exact texts of reals against the program's own: its
fixed-point fields (text/field_formats) and its reader of coordinate
texts (text/coordinate_text), through TEXT_REFERENCE."""

import os
import random
import subprocess
import unittest

import numpy as np

from vexfit import coordinate_text, fixed_point, reals, saved

X87 = reals.X87


def reference_fixed(values, decimals):
    raw = np.ascontiguousarray(values, dtype=np.longdouble).tobytes()
    out = subprocess.run([os.environ["TEXT_REFERENCE"], "fixed", str(decimals)], input=raw,
                         capture_output=True, check=True).stdout
    return out.decode("ascii").split("\n")[:-1]


def reference_exact(values):
    raw = np.ascontiguousarray(values, dtype=np.longdouble).tobytes()
    out = subprocess.run([os.environ["TEXT_REFERENCE"], "exact"], input=raw, capture_output=True, check=True).stdout
    return out.decode("ascii").split("\n")[:-1]


def reference_parse(texts):
    out = subprocess.run([os.environ["TEXT_REFERENCE"], "parse"], input=b"\n".join(texts) + b"\n",
                         capture_output=True, check=True).stdout
    return [None if h == "-" else int.from_bytes(bytes.fromhex(h), "little")
            for h in out.decode("ascii").split("\n")[:-1]]


def x87(sign, m, e):
    return reals.compose(sign, m, e, X87, np.longdouble)


def exact_decimal(num, den_power_of_two):
    """The decimal text of num / 2^k exactly (k >= 0)."""
    k = den_power_of_two
    digits = str(num * 5 ** k).rjust(k + 1, "0")
    return (digits[:-k] + "." + digits[-k:]) if k else digits


@unittest.skipUnless(reals.format_of(np.longdouble) is X87, "the program's reals are x87 80-bit")
class FixedTexts(unittest.TestCase):
    def values(self):
        rng = random.Random(7)
        v = []
        # Coordinates of seven integer digits with random low bits, and
        # corrections and residuals below a metre, of either sign.
        for _ in range(4000):
            v.append(x87(rng.getrandbits(1), rng.getrandbits(63) | 1 << 63, 22 - 63))
            v.append(x87(rng.getrandbits(1), rng.getrandbits(63) | 1 << 63, rng.randint(-40, 0) - 63))
        # The 80-bit neighbours of half-way points of the fourth decimal,
        # which a double rounds onto the half-way point or past it.
        for _ in range(300):
            tie = coordinate_text.parse(b"%d.%04d5" % (rng.randint(5000000, 7999999), rng.randint(0, 9999)))
            v.extend([np.nextafter(tie, np.longdouble("inf")), np.nextafter(tie, np.longdouble("-inf"))])
        # Exact ties of the last printed decimal: k + 1/2 units of 10^-d
        # for d = 0..2 are binary fractions, broken to even.
        for k in range(-40, 41):
            v.extend(np.longdouble(k) + np.longdouble(t) for t in ("0.5", "0.25", "0.75", "0.125", "0.375"))
        v += [np.longdouble(0.0), np.longdouble(-0.0), np.longdouble("-1e-9"), np.longdouble("-0.00004"),
              np.longdouble("0.00005"), np.longdouble("-0.00005"), np.longdouble("9.99995"),
              x87(0, 1, X87.emin), x87(1, 12345, X87.emin),              # subnormals
              np.longdouble(2.0) ** 63, np.longdouble(2.0) ** 63 - 1, -(np.longdouble(2.0) ** 62) * 3,
              np.longdouble("9.2233720368547758e14"), np.longdouble("1e300"),  # the to_chars range
              np.finfo(np.longdouble).max, -np.finfo(np.longdouble).max,
              np.longdouble("inf"), np.longdouble("-inf"), np.longdouble("nan")]
        return np.array(v, dtype=np.longdouble)

    def test_every_value_prints_as_the_program_prints_it(self):
        values = self.values()
        for decimals in (0, 1, 2, 3, 4, 9, 18):
            with self.subTest(decimals=decimals):
                got = fixed_point.fixed_texts(values, decimals)
                want = reference_fixed(values, decimals)
                self.assertEqual(len(want), len(values))
                wrong = [(repr(v), g, w) for v, g, w in zip(values, got, want) if g != w]
                self.assertEqual(wrong[:5], [])
        # The set distinguishes exact texts from texts through a double.
        through_double = fixed_point.fixed_texts(values.astype(np.float64), 4)
        self.assertGreater(sum(a != b for a, b in zip(through_double, fixed_point.fixed_texts(values, 4))), 200)

    def test_exact_texts_are_those_of_a_saved_transformation(self):
        values = self.values()
        values = values[np.isfinite(values)]
        got = [saved.exact_text(v) for v in values]
        self.assertEqual([(g, w) for g, w in zip(got, reference_exact(values)) if g != w][:5], [])
        # Each reads back to its value.
        self.assertTrue(all(coordinate_text.parse(t) == v for t, v in zip(got, values)))

    def test_fields_and_scalars(self):
        cases = [(np.longdouble("987.654"), 13, 2, "       987.65"),
                 (np.longdouble(0.0), 8, 4, "  0.0000"),
                 (np.longdouble("-0.00001"), 8, 4, " -0.0000"),
                 (np.longdouble("123456789.5"), 5, 1, "123456789.5"),
                 (np.longdouble("nan"), 8, 4, "********"),
                 (np.longdouble("inf"), 3, 4, "******")]
        for value, width, decimals, text in cases:
            with self.subTest(text=text):
                self.assertEqual(fixed_point.field(value, width, decimals), text)
        self.assertEqual(fixed_point.fixed(0.1, 20 - 2), "0.100000000000000006")  # a float is its double
        for bad in (-1, 19, 2.0, True):
            with self.assertRaises(ValueError):
                fixed_point.fixed(np.longdouble(1), bad)


@unittest.skipUnless(reals.format_of(np.longdouble) is X87, "the program's reals are x87 80-bit")
class CoordinateTexts(unittest.TestCase):
    GRAMMAR = [b"0.1", b"5750000.1234", b"-7449648.3231", b"+12", b"-0", b"+.5", b".", b"-.", b"5.", b"1e",
               b"1e+", b"1E-3", b"2.5e2", b".5e1", b"e5", b"", b"+", b"-", b"1.2.3", b"1e5x", b"0x10", b" 1",
               b"1 ", b"1,5", b"inf", b"nan", b"\xb3", b"1e499", b"1e500", b"1e5001", b"0e1000", b"1e1000",
               b"1e-1000", b"1e-5000", b"1e0000000000000000000001", b"1e00000000000000000000500",
               b"1.18973149535723176502e4932", b"1.18973149535723176503e4932", b"1.2e4932",
               b"3.6e-4951", b"1.8e-4951", b"1.9e-4951", b"-1.9e-4951", b"0.000000000000000000000000000001",
               b"123456789012345678901234567890", b"0." + b"1" * 13000, b"1" + b"0" * 5000,
               b"1" * 12001 + b"e-12000", b"9" * 20 + b"e-4970"]

    def ties(self):
        """Decimal texts of the exact half-way points between neighbouring
        80-bit values, and of points just beside them."""
        rng = random.Random(11)
        texts = []
        for _ in range(600):
            m = rng.getrandbits(63) | 1 << 63
            k = rng.randint(40, 80)  # value m 2^-k + 2^-(k+1), with k + 1 binary places
            texts.append(exact_decimal(2 * m + 1, k + 1).encode())
            texts.append(exact_decimal(4 * m + 1, k + 2).encode())  # a quarter past: rounds down
            texts.append(exact_decimal(4 * m + 3, k + 2).encode())  # three quarters: rounds up
        return texts

    def random_texts(self):
        rng = random.Random(5)
        texts = []
        for _ in range(3000):
            digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 30)))
            point = rng.randint(0, len(digits))
            t = rng.choice(["", "-", "+"]) + digits[:point] + "." + digits[point:]
            if rng.random() < 0.3:
                t += "e%d" % rng.randint(-60, 60)
            texts.append(t.encode())
        return texts

    def test_every_text_reads_as_the_program_reads_it(self):
        texts = self.GRAMMAR + self.ties() + self.random_texts()
        want = reference_parse(texts)
        self.assertEqual(len(want), len(texts))
        got = [coordinate_text.parse_bits(t, X87) for t in texts]
        wrong = [(t[:40], g, w) for t, g, w in zip(texts, got, want) if g != w]
        self.assertEqual(wrong[:5], [])
        # The table holds refusals as well as values.
        self.assertIn(None, want[:len(self.GRAMMAR)])

    def test_values_of_the_grammar(self):
        cases = [(b".", 0.0), (b"-.", -0.0), (b"1e", 1.0), (b"+.5", 0.5), (b"0e1000", 0.0), (b"1e-4999", 0.0)]
        for text, value in cases:
            with self.subTest(text=text):
                v = coordinate_text.parse(text)
                self.assertEqual(v, value)
                self.assertEqual(np.signbit(v), np.signbit(value))
        for text in (b"e5", b"1e5001", b"1e-5000", b"\xb3", "1,5", "١"):
            self.assertIsNone(coordinate_text.parse(text))
        self.assertEqual(coordinate_text.parse("0.1", np.float64), np.float64(0.1))


if __name__ == "__main__":
    unittest.main()
