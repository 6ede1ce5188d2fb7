#!/usr/bin/python3
"""Writes derivative_reference.tsv: gradients and Hessians of the transcendental rows of the
derivative-mode table (derivative_modes_test.cpp), computed with mpmath's numerical
differentiation at 50 significant digits, independently of the interpreter's derivative rules.

Each row: the case name, the point, the gradient, then the Hessian row by row (tab-separated).
The functions below are the same formulas as the test's table, written out again in mpmath.

Run with Debian's python3 and python3-mpmath installed:
    /usr/bin/python3 make_derivative_reference.py
"""
import os

import mpmath as mp

mp.mp.dps = 50

CASES = {
    "power": (2, lambda x, y: x ** y, [(2, 3), (0.5, -1.5), (3.7, 0.3)]),
    "exp and ln": (3, lambda x, y, z: mp.exp(x * y) - mp.log(x + z), [(0.5, 1.2, 0.7), (1.1, -0.4, 2), (2, 0.3, -1.5)]),
    "sqrt of a norm": (3, lambda x, y, z: mp.sqrt(x * x + y * y + z * z), [(1, 2, 2), (-0.3, 0.4, 1.2)]),
    "trigonometric": (3, lambda x, y, z: mp.sin(x) * mp.cos(y) + mp.tan(z), [(0.3, 1.1, -0.4), (2.5, -0.7, 1.2)]),
    "hyperbolic": (3, lambda x, y, z: mp.sinh(x) + mp.cosh(y) * mp.tanh(z), [(0.3, 1.1, -0.4), (-1, 3, 0.1)]),
    "inverse trigonometric": (
        3,
        lambda x, y, z: mp.asin(x / 2) + mp.acos(y / 3) + mp.atan(x * z),
        [(0.5, 1.2, 0.7), (-1.5, -2.5, 2)],
    ),
    "composition": (3, lambda x, y, z: mp.exp(mp.sin(x) * y) / mp.sqrt(1 + z * z), [(0.3, 1.1, -0.4), (2.5, -0.7, 1.2)]),
    "constant powers": (2, lambda x, y: mp.mpf(2) ** x * y ** 3, [(0.5, -1.2), (-1.5, 2)]),
    "shared subexpression": (
        3,
        lambda x, y, z: mp.cos(x * y * z) - (x - 2) / (3 - z) + (x * y * z) ** 2,
        [(0.5, -1.2, 2), (-1.5, 2, 0.3)],
    ),
}


def partial(f, point, orders):
    return mp.diff(f, [mp.mpf(v) for v in point], orders)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ["# case\tpoint...\tgradient...\tHessian rows... (mpmath diff, 50 digits)"]
    for name, (n, f, points) in CASES.items():
        for point in points:
            unit = [[1 if k == i else 0 for k in range(n)] for i in range(n)]
            gradient = [partial(f, point, tuple(unit[i])) for i in range(n)]
            hessian = [
                partial(f, point, tuple(unit[i][k] + unit[j][k] for k in range(n))) for i in range(n) for j in range(n)
            ]
            fields = [name] + [repr(float(v)) for v in point]
            fields += [mp.nstr(v, 20, min_fixed=-1, max_fixed=-1) for v in gradient + hessian]
            lines.append("\t".join(fields))
    with open(os.path.join(here, "derivative_reference.tsv"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
