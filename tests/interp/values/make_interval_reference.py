#!/usr/bin/python3
"""Writes interval_reference.tsv: the values of the interval enclosure table's formulas
(interval_enclosure_test.cpp) at points sampled in each box, computed with mpmath at 50
significant digits, independently of the interpreter's interval arithmetic.

Each row: the formula name, the box (x lower, x upper, y lower, y upper), the point (x, y) and the
value rounded to the nearest double. Points where the formula has no finite real value are left
out. Sampled points: the finite corners and a 3 x 3 grid inside; an infinite side is sampled at
its finite end and at 1, 100 and 1e6 beyond it.

Run with Debian's python3 and python3-mpmath installed:
    /usr/bin/python3 make_interval_reference.py
"""
import math
import os

import mpmath as mp

mp.mp.dps = 50

FORMULAS = {
    "sum": lambda x, y: x + y * 2 - 1,
    "product": lambda x, y: x * y,
    "quotient": lambda x, y: (x + 1) / y,
    "integer powers": lambda x, y: x ** 3 - y ** 2 + x ** (-2),
    "real power": lambda x, y: y ** mp.mpf(1.5) + x * y,
    "interval power": lambda x, y: y ** x,
    "exp and ln": lambda x, y: mp.exp(x) + mp.log(y),
    "sqrt": lambda x, y: mp.sqrt(x * x + y),
    "trigonometric": lambda x, y: mp.sin(x) * mp.cos(y) + mp.tan(x / 4),
    "hyperbolic": lambda x, y: mp.sinh(x) + mp.cosh(y) * mp.tanh(x),
    "inverse trigonometric": lambda x, y: mp.atan(x * y) + mp.asin(x / 4) + mp.acos(y / 5),
    "max min abs": lambda x, y: max(x, y) - min(x * y, 1) + abs(x - y),
    "dependent": lambda x, y: x * (1 - x) + (y - y),
}

BOXES = [
    (0.3, 0.3001, 1.2, 1.2001),  # narrow
    (-2.0, 3.0, 0.5, 4.0),  # wide
    (0.0, 1.0, 0.0, 2.0),  # touching 0
    (-3.0, -1.0, 1.5, 2.5),  # negative
    (-1.5, 2.5, -1.0, 1.0),  # across 0
    (0.5, math.inf, 1.0, 3.0),  # infinite side
]


def axis(lo, hi):
    if math.isinf(hi):
        return [lo, lo + 1, lo + 100, lo + 1e6]
    return [lo, lo + 0.1 * (hi - lo), lo + 0.5 * (hi - lo), lo + 0.9 * (hi - lo), hi]


def main():
    rows = ["# formula\tx lower\tx upper\ty lower\ty upper\tx\ty\tvalue (mpmath, 50 digits)"]
    for name, f in FORMULAS.items():
        for box in BOXES:
            for x in axis(box[0], box[1]):
                for y in axis(box[2], box[3]):
                    try:
                        v = f(mp.mpf(x), mp.mpf(y))
                    except (ZeroDivisionError, ValueError):
                        continue
                    if isinstance(v, mp.mpc) or not mp.isfinite(v) or abs(v) > 1e300:
                        continue
                    rows.append("\t".join([name] + [repr(float(b)) for b in box] + [repr(x), repr(y), repr(float(v))]))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "interval_reference.tsv")
    with open(out, "w") as fh:
        fh.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
