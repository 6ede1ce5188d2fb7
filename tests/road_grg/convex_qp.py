#!/usr/bin/python3
"""Writes convex_qp.txt: the convex quadratic programs of the Hock-Schittkowski collection that the
GRG tests and scripts/bench-hs solve, in the format of tests/data/hs/problems.txt, each with its
optimum computed here in exact rational arithmetic (an independent check of the published values).

A convex QP min 1/2 x'Qx + c'x + k subject to linear rows and bounds is solved by enumerating the
active sets of its inequalities: each set gives a linear KKT system; the solution whose point is
feasible and whose inequality multipliers are all non-negative is the global optimum.

    /usr/bin/python3 tests/road_grg/convex_qp.py [--check]

With --check the file is only compared with what would be written (exit 1 when they differ).
"""
import itertools
import os
import sys
from fractions import Fraction as F

INF = None


def problem(name, n, start, lower, upper, quadratic, linear, constant, rows, published):
    """quadratic: {(i, j): a} for the term a x_i x_j (i <= j, 1-based); rows: (coefficients, relation, rhs)."""
    return dict(name=name, n=n, start=start, lower=lower, upper=upper, quadratic=quadratic, linear=linear,
                constant=constant, rows=rows, published=published)


PROBLEMS = [
    problem("HS021", 2, [-1, -1], [2, -50], [50, 50], {(1, 1): F(1, 100), (2, 2): 1}, [0, 0], -100,
            [([10, -1], ">=", 10)], -99.96),
    problem("HS028", 3, [-4, 1, 1], [INF] * 3, [INF] * 3, {(1, 1): 1, (1, 2): 2, (2, 2): 2, (2, 3): 2, (3, 3): 1},
            [0, 0, 0], 0, [([1, 2, 3], "=", 1)], 0),
    problem("HS035", 3, [F(1, 2)] * 3, [0, 0, 0], [INF] * 3,
            {(1, 1): 2, (2, 2): 2, (3, 3): 1, (1, 2): 2, (1, 3): 2}, [-8, -6, -4], 9, [([1, 1, 2], "<=", 3)],
            F(1, 9)),
    problem("HS048", 5, [3, 5, -3, 2, -2], [INF] * 5, [INF] * 5,
            {(1, 1): 1, (2, 2): 1, (3, 3): 1, (2, 3): -2, (4, 4): 1, (5, 5): 1, (4, 5): -2}, [-2, 0, 0, 0, 0], 1,
            [([1, 1, 1, 1, 1], "=", 5), ([0, 0, 1, -2, -2], "=", -3)], 0),
    problem("HS051", 5, [F(5, 2), F(1, 2), 2, -1, F(1, 2)], [INF] * 5, [INF] * 5,
            {(1, 1): 1, (1, 2): -2, (2, 2): 2, (2, 3): 2, (3, 3): 1, (4, 4): 1, (5, 5): 1}, [0, -4, -4, -2, -2], 6,
            [([1, 3, 0, 0, 0], "=", 4), ([0, 0, 1, 1, -2], "=", 0), ([0, 1, 0, 0, -1], "=", 0)], 0),
    problem("HS052", 5, [2] * 5, [INF] * 5, [INF] * 5,
            {(1, 1): 16, (1, 2): -8, (2, 2): 2, (2, 3): 2, (3, 3): 1, (4, 4): 1, (5, 5): 1}, [0, -4, -4, -2, -2], 6,
            [([1, 3, 0, 0, 0], "=", 0), ([0, 0, 1, 1, -2], "=", 0), ([0, 1, 0, 0, -1], "=", 0)], 5.326647564),
    problem("HS053", 5, [2] * 5, [-10] * 5, [10] * 5,
            {(1, 1): 1, (1, 2): -2, (2, 2): 2, (2, 3): 2, (3, 3): 1, (4, 4): 1, (5, 5): 1}, [0, -4, -4, -2, -2], 6,
            [([1, 3, 0, 0, 0], "=", 0), ([0, 0, 1, 1, -2], "=", 0), ([0, 1, 0, 0, -1], "=", 0)], 4.093023256),
    problem("HS076", 4, [F(1, 2)] * 4, [0] * 4, [INF] * 4,
            {(1, 1): 1, (2, 2): F(1, 2), (3, 3): 1, (4, 4): F(1, 2), (1, 3): -1, (3, 4): 1}, [-1, -3, 1, -1], 0,
            [([1, 2, 1, 1], "<=", 5), ([3, 1, 2, -1], "<=", 4), ([0, 1, 4, 0], ">=", F(3, 2))], -4.681818181),
    problem("HS224", 2, [F(1, 10)] * 2, [0, 0], [6, 6], {(1, 1): 2, (2, 2): 1}, [-48, -40], 0,
            [([1, 3], ">=", 0), ([1, 3], "<=", 18), ([1, 1], ">=", 0), ([1, 1], "<=", 8)], -304),
]


def hessian(p):
    n = p["n"]
    q = [[F(0)] * n for _ in range(n)]
    for (i, j), a in p["quadratic"].items():
        if i == j:
            q[i - 1][i - 1] += 2 * F(a)
        else:
            q[i - 1][j - 1] += F(a)
            q[j - 1][i - 1] += F(a)
    return q


def solve_linear(a, b):
    """Exact Gauss-Jordan; None when singular."""
    k = len(a)
    m = [list(map(F, row)) + [F(v)] for row, v in zip(a, b)]
    for col in range(k):
        pivot = next((r for r in range(col, k) if m[r][col] != 0), None)
        if pivot is None:
            return None
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(k):
            if r != col and m[r][col] != 0:
                f = m[r][col] / m[col][col]
                m[r] = [x - f * y for x, y in zip(m[r], m[col])]
    return [m[r][k] / m[r][r] for r in range(k)]


def objective(p, x):
    f = F(p["constant"])
    for (i, j), a in p["quadratic"].items():
        f += F(a) * x[i - 1] * x[j - 1]
    return f + sum(F(c) * v for c, v in zip(p["linear"], x))


def optimum(p):
    """(f*, x*) of a convex QP by active-set enumeration."""
    n, q = p["n"], hessian(p)
    equalities, inequalities = [], []  # (a, b): a'x = b or a'x >= b
    for coefficients, relation, rhs in p["rows"]:
        a = [F(v) for v in coefficients]
        if relation == "=":
            equalities.append((a, F(rhs)))
        else:
            sign = 1 if relation == ">=" else -1
            inequalities.append(([sign * v for v in a], sign * F(rhs)))
    for j in range(n):
        unit = [F(int(k == j)) for k in range(n)]
        if p["lower"][j] is not INF:
            inequalities.append((unit, F(p["lower"][j])))
        if p["upper"][j] is not INF:
            inequalities.append(([-v for v in unit], -F(p["upper"][j])))
    for size in range(len(inequalities) + 1):
        for active in itertools.combinations(range(len(inequalities)), size):
            rows = equalities + [inequalities[k] for k in active]
            if len(rows) > n:
                continue
            k = len(rows)
            # [Q -A'; A 0] [x; y] = [-c; b]
            system = [q[i] + [-rows[r][0][i] for r in range(k)] for i in range(n)]
            system += [rows[r][0] + [F(0)] * k for r in range(k)]
            rhs = [-F(c) for c in p["linear"]] + [rows[r][1] for r in range(k)]
            solution = solve_linear(system, rhs)
            if solution is None:
                continue
            x, y = solution[:n], solution[n:]
            if any(v < 0 for v in y[len(equalities):]):
                continue
            if any(sum(a * v for a, v in zip(row, x)) < b for row, b in inequalities):
                continue
            return objective(p, x), x
    raise ValueError(f"{p['name']}: no KKT point found")


def number(v):
    v = F(v)
    return str(v.numerator) if v.denominator == 1 else repr(float(v))


def formula_of(terms):
    """terms: [(coefficient, text)] -> '=a*X1*X2+...'."""
    out = ""
    for a, text in terms:
        a = F(a)
        if a == 0:
            continue
        sign = "-" if a < 0 else ("+" if out else "")
        magnitude = abs(a)
        coefficient = "" if magnitude == 1 and text else number(magnitude) + ("*" if text else "")
        out += sign + coefficient + text
    return "=" + (out or "0")


def text_of(p):
    f, x = optimum(p)
    if abs(float(f) - p["published"]) > 1e-8 * max(1, abs(p["published"])):
        raise ValueError(f"{p['name']}: exact optimum {float(f)} against published {p['published']}")
    quadratic = [(a, f"X{i}*X{j}") for (i, j), a in sorted(p["quadratic"].items())]
    linear = [(c, f"X{j + 1}") for j, c in enumerate(p["linear"])]
    bounds = lambda values, none: " ".join(none if v is INF else number(v) for v in values)
    lines = [f"problem {p['name']}", f"variables {p['n']}", "start " + " ".join(number(v) for v in p["start"]),
             "lower " + bounds(p["lower"], "-inf"), "upper " + bounds(p["upper"], "inf"),
             "minimise " + formula_of(quadratic + linear + [(p["constant"], "")])]
    for coefficients, relation, rhs in p["rows"]:
        lines.append(f"constraint {formula_of([(a, f'X{j + 1}') for j, a in enumerate(coefficients)])} {relation}"
                     f" {number(rhs)}")
    lines.append(f"optimum {float(f):.10g}")
    lines.append("# optimal point " + " ".join(f"{float(v):.10g}" for v in x))
    return "\n".join(lines)


def main(argv):
    header = ("# Convex quadratic programs of the Hock-Schittkowski collection, written by convex_qp.py, which\n"
              "# computes each optimum exactly from the KKT conditions. Same format as tests/data/hs/problems.txt.\n")
    text = header + "\n\n".join(text_of(p) for p in PROBLEMS) + "\n"
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "convex_qp.txt")
    if "--check" in argv:
        with open(path, encoding="utf-8") as f:
            return 0 if f.read() == text else 1
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
