#!/usr/bin/python3
"""Writes curvature_table.inc: functions of two variables x, y of known curvature over given boxes,
each with the extreme eigenvalues of its Hessian sampled on a 61 x 61 grid of the box (corners and
edges included). The Hessians are sympy's exact second derivatives; the eigenvalues of each 2 x 2
matrix are computed in closed form. The hand class of every function is checked against the
samples: convex needs no negative eigenvalue, concave no positive one, neither both signs.

Run once (needs python3-sympy); the output is kept with the tests, which do not need sympy.
    /usr/bin/python3 make_curvature_table.py > curvature_table.inc
"""
import math
import sys

import sympy

# (formula in spreadsheet syntax over x and y, x box, y box, class by hand). A unary minus never
# stands before a power here: the spreadsheet binds it first, sympy last.
TABLE = [
    # Convex: diagonal, dense, rank-one and singular Hessians, even powers, both variable orders.
    ("x^2+y^2", (-2, 2), (-2, 2), "convex"),
    ("EXP(x)+EXP(y)", (-1, 1), (-1, 1), "convex"),
    ("EXP(x)+y^4+x^2+y^2", (-1, 1), (-1, 1), "convex"),
    ("EXP(y)+x^4+x^2+y^2", (-1, 1), (-1, 1), "convex"),
    ("(x-1)^2+3*(x+y)^2", (-2, 2), (-2, 2), "convex"),
    ("x^4+y^4", (-1, 1), (-1, 1), "convex"),
    ("x^6+y^2", (-1, 1), (-1, 1), "convex"),
    ("x^2", (-3, 3), (-3, 3), "convex"),
    ("y^2+3*y", (-3, 3), (-3, 3), "convex"),
    ("EXP(x+y)", (-1, 1), (-1, 1), "convex"),
    ("x^2+x*y+y^2", (-2, 2), (-2, 2), "convex"),
    ("(x+2*y)^2+EXP(x)", (-1, 1), (-1, 1), "convex"),
    ("1/x+y^2", (0.5, 2), (-1, 1), "convex"),
    ("x*LN(x)+y^2", (0.5, 3), (-1, 1), "convex"),
    ("0-LN(x)-LN(y)", (0.5, 2), (0.5, 2), "convex"),
    ("x*EXP(x)+y^2", (-1, 1), (-1, 1), "convex"),
    ("x^2/y", (1, 2), (1, 2), "convex"),
    ("1/(x+y)", (1, 2), (1, 2), "convex"),
    ("SQRT(x^2+y^2+1)", (-2, 2), (-2, 2), "convex"),
    ("EXP(x)+EXP(y)+x*y", (0, 1), (0, 1), "convex"),
    # Concave.
    ("-(x^2+y^2)", (-2, 2), (-2, 2), "concave"),
    ("LN(x)+LN(y)", (1, 3), (1, 3), "concave"),
    ("SQRT(x)+SQRT(y)", (0.5, 4), (0.5, 4), "concave"),
    ("LN(x+y)", (0.5, 2), (0.5, 2), "concave"),
    ("0-EXP(x)-y^2", (-1, 1), (-1, 1), "concave"),
    ("x*y-x^2-y^2", (-1, 1), (-1, 1), "concave"),
    ("LN(y)-x^4", (-1, 1), (1, 2), "concave"),
    # Neither: indefinite somewhere, or of both signs over the box.
    ("EXP(x)+y^4+x*y", (-1, 1), (-1, 1), "neither"),
    ("EXP(y)+x^4+x*y", (-1, 1), (-1, 1), "neither"),
    ("x*y", (-2, 2), (-2, 2), "neither"),
    ("x^2-y^2", (-1, 1), (-1, 1), "neither"),
    ("x^3+y^2", (-1, 1), (-1, 1), "neither"),
    ("SIN(x)+y^2", (-1, 2), (-1, 1), "neither"),
    ("COS(x)+y^2", (-1, 1), (-1, 1), "neither"),
    ("EXP(x)+EXP(y)+x*y", (-1, 1), (-1, 1), "neither"),
    ("x^2*y^2", (-1, 1), (-1, 1), "neither"),
    ("x^4-x*y+y^4", (-1, 1), (-1, 1), "neither"),
    ("(x+y)*x", (-1, 1), (-1, 1), "neither"),
    ("y*(x+y)", (-1, 1), (-1, 1), "neither"),
    ("x/y", (1, 2), (1, 2), "neither"),
    ("LN(x)*y", (1, 2), (1, 2), "neither"),
    ("EXP(x)*y", (-1, 1), (1, 2), "neither"),
    ("x^2*y", (1, 2), (1, 2), "neither"),
]

x, y = sympy.symbols("x y")
NAMES = {"EXP": sympy.exp, "LN": sympy.log, "SQRT": sympy.sqrt, "SIN": sympy.sin, "COS": sympy.cos, "x": x, "y": y}
GRID = 61


def extreme_eigenvalues(formula, xbox, ybox):
    f = sympy.sympify(formula.replace("^", "**"), locals=NAMES)
    h = [[sympy.lambdify((x, y), sympy.diff(f, a, b), "math") for b in (x, y)] for a in (x, y)]
    low, high = math.inf, -math.inf
    for i in range(GRID):
        for j in range(GRID):
            px = xbox[0] + (xbox[1] - xbox[0]) * i / (GRID - 1)
            py = ybox[0] + (ybox[1] - ybox[0]) * j / (GRID - 1)
            a, b, d = float(h[0][0](px, py)), float(h[0][1](px, py)), float(h[1][1](px, py))
            mean, radius = (a + d) / 2, math.hypot((a - d) / 2, b)
            low, high = min(low, mean - radius), max(high, mean + radius)
    return low, high


def main():
    out = sys.stdout
    out.write("// Written by make_curvature_table.py: formula, x box, y box, class by hand, and the least and\n"
              "// largest Hessian eigenvalues sampled over the box.\n")
    for formula, xbox, ybox, kind in TABLE:
        low, high = extreme_eigenvalues(formula, xbox, ybox)
        tol = 1e-9 * (1 + abs(low) + abs(high))
        seen = "convex" if low >= -tol else "concave" if high <= tol else "neither"
        assert seen == kind, (formula, kind, low, high)
        out.write(f'{{L"{formula}", {xbox[0]!r}, {xbox[1]!r}, {ybox[0]!r}, {ybox[1]!r}, '
                  f'kHand{kind.capitalize()}, {low!r}, {high!r}}},\n')


if __name__ == "__main__":
    main()
