#!/usr/bin/python3
"""Writes interval_reference.tsv: for formulas of the variables B1, B2 and B3 and boxes around a
point, the least and the greatest value of each formula over sample points of the box (its
corners and random inner points), computed with mpmath at 50 digits and rounded outward to
doubles. test_interp_functions checks that the interpreter's enclosure of each formula over each
box holds both.

Run with Debian's python3 (python3-mpmath):
    /usr/bin/python3 make_interval_reference.py
"""
import itertools
import math
import os
import random

import mpmath

mpmath.mp.dps = 50
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "interval_reference.tsv")

M = mpmath
# (formula as the workbook has it, the same with mpmath); A1:A3 hold 2, -1, 0.5.
FORMULAS = [
    ("EXP(B1)*LN(B3)", lambda x, y, z: M.exp(x) * M.log(z)),
    ("SQRT(B3)+SIN(B1)-COS(B2)", lambda x, y, z: M.sqrt(z) + M.sin(x) - M.cos(y)),
    ("TAN(B1)+ATAN(B2*B3)", lambda x, y, z: M.tan(x) + M.atan(y * z)),
    ("ACOS(B1)+ASIN(B2)", lambda x, y, z: M.acos(x) + M.asin(y)),
    ("SINH(B1)*COSH(B2)+TANH(B3)", lambda x, y, z: M.sinh(x) * M.cosh(y) + M.tanh(z)),
    ("POWER(B1,2)+POWER(B2,B3)", lambda x, y, z: x ** 2 + y ** z),
    ("B1^3+2^B2+B3^0.5", lambda x, y, z: x ** 3 + M.mpf(2) ** y + M.sqrt(z)),
    ("LOG(B3,B2+2)+LOG10(B3)", lambda x, y, z: M.log(z) / M.log(y + 2) + M.log10(z)),
    ("ACOSH(B3)+ASINH(B1)+ATANH(B2)", lambda x, y, z: M.acosh(z) + M.asinh(x) + M.atanh(y)),
    ("DEGREES(B1)+RADIANS(B2)+SQRTPI(B3)", lambda x, y, z: x * 180 / M.pi + y * M.pi / 180 + M.sqrt(z * M.pi)),
    ("ATAN2(B1,B2)+ATAN2(-B3,B1)", lambda x, y, z: M.atan2(y, x) + M.atan2(x, -z)),
    ("SUMPRODUCT(A1:A3,B1:B3)+SUM(B1:B3)*PRODUCT(B1:B3)", lambda x, y, z: 2 * x - y + z / 2 + (x + y + z) * x * y * z),
    ("SUMSQ(B1:B3)+SUMXMY2(B1:B3,A1:A3)", lambda x, y, z: x * x + y * y + z * z + (x - 2) ** 2 + (y + 1) ** 2 + (z - M.mpf(0.5)) ** 2),
    ("SERIESSUM(B1,1,2,A1:A3)", lambda x, y, z: x * (2 - x ** 2 + M.mpf(0.5) * x ** 4)),
    ("GEXP(B1,2,1,3)+LX(B2)+POLY3(B3,1,-2,0.5,0.25)",
     lambda x, y, z: (M.exp(2 * x) + 1) * 3 + M.log(y / (1 - y)) + 1 - 2 * z + M.mpf(0.5) * z ** 2 + M.mpf(0.25) * z ** 3),
]
CENTER = (0.3, 0.7, 1.4)
RADII = (1e-6, 0.01, 0.05)


def outward(value, down):
    d = float(value)
    if down and M.mpf(d) > value:
        d = math.nextafter(d, -math.inf)
    if not down and M.mpf(d) < value:
        d = math.nextafter(d, math.inf)
    return d


def main():
    rng = random.Random(32)
    with open(OUT, "w", encoding="utf-8", newline="\n") as out:
        out.write("# Interval enclosure references for test_interp_functions, written by make_interval_reference.py.\n")
        out.write("# formula, lower and upper bounds of B1, B2, B3, then the least and greatest sampled value\n")
        out.write("# (mpmath %s, 50 digits, rounded outward).\n" % mpmath.__version__)
        for formula, f in FORMULAS:
            for r in RADII:
                lo = [c - r for c in CENTER]
                hi = [c + r for c in CENTER]
                points = list(itertools.product(*zip(lo, hi)))
                points += [tuple(l + rng.random() * (h - l) for l, h in zip(lo, hi)) for _ in range(60)]
                values = [f(*(M.mpf(v) for v in p)) for p in points]
                least, greatest = min(values), max(values)
                bounds = "\t".join(repr(v) for pair in zip(lo, hi) for v in pair)
                out.write("%s\t%s\t%r\t%r\n" % (formula, bounds, outward(least, True), outward(greatest, False)))
    print("wrote", OUT)


if __name__ == "__main__":
    main()
