#!/usr/bin/python3
"""GRG on least-squares fits whose parameters are of very different sizes, solved by `xlhost solve` with
Ambrel32.xll on the interpreter road and the recalculation road, with the options SolverReset writes
(precision 1E-8, scaling off; scaling on where a case says so).

A decay a e^(-k t) sampled exactly at eleven times 0, h/10, ..., h: the sum of squared residuals
=SUM((E - B1*EXP(-B2*D))^2) is 0 at (a, k) and nowhere else, by hand. The cases:

- a = 100, k = 2E-6 a second, h = 1E6 s: the sum of squares is about 2E4 and its rate in k about 1E9
  times its rate in a, so the quasi-Newton steps are of 1E-16 along directions of 1E9;
- a = 1E6, k = 2E-3, h = 2000: a sum of squares of 3E12.

From 0 (every residual is the datum) and from half the answer. Before, each ended with "Solver cannot
improve the current solution" at sums of squares of 3.5E3 to 8E11 (the quasi-Newton matrix was
discarded at every step, and steepest descent in the user's units moved only the rate).

A straight line through ten scattered points x = s, 2s, ..., 10s, y = 2s + 0.5x + s e (e a fixed
noise), =SUMPRODUCT((E1:E10-$B$1-$B$2*D1:D10)^2) by least squares: the intercept and the slope by
the normal equations (computed here), and the sum of squares there. The intercept has no bound, is
in no row and starts at 0: nothing but the objective says how large it is. At s = 1E6 from (0, 0)
with scaling the intercept was scaled as a unit beside a sum of squares of 2.4E14, moved by 1.2E-7
on the first step and was then a variable of that size: the run ended with "Solver cannot improve
the current solution" at 9.47E12 where 5.2088E11 is right; at s = 1E-6 from (0, 0) every run ended
38 times above the least sum of squares, at 1E11 with scaling 17 times. At s = 1E-3 from (1, 1000), a thousand times the answer's scale, at
precision 1E-6 the recalculation road ended with "Solver found a solution" at 1.7E-5 (8E-5 scaled)
above the least: judged by the sizes the start set (a sum of squares that fell from 504, a slope of
size 1000), a rate that still gained that much passed for none.

    test_grg_fits_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import math
import os
import sys
import unittest

from test_grg_phase_one_road import RESET, model_names
from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}


def decay(a, k, horizon, start):
    """Cells and names of the decay fit, from `start` (B1, B2); the data's sum of squares."""
    cells = {"B1": start[0], "B2": start[1], "B4": "=SUM(G1:G11)"}
    squares = 0.0
    for i in range(11):
        t = horizon * i / 10
        y = a * math.exp(-k * t)
        squares += y * y
        cells[f"D{i + 1}"], cells[f"E{i + 1}"] = t, y
        cells[f"F{i + 1}"] = f"=$B$1*EXP(-$B$2*D{i + 1})"
        cells[f"G{i + 1}"] = f"=(E{i + 1}-F{i + 1})^2"
    names = [(n, "2" if n == "solver_neg" else v) for n, v in model_names("Model!$B$1:$B$2", "Model!$B$4", "2", [])]
    return cells, names, squares


def options(**changed):
    return [(name, changed.get(name, value)) for name, value in RESET]


def cases():
    """(name, cells, names, options, the sum of squares of the data, a, k)."""
    for a, k, horizon in ((100.0, 2e-6, 1e6), (1e6, 2e-3, 2e3)):
        for start_name, start in (("0", (0, 0)), ("half the answer", (a / 2, k / 2))):
            cells, names, squares = decay(a, k, horizon, start)
            yield f"a = {a:g}, k = {k:g} from {start_name}", cells, names, options(), squares, a, k
    cells, names, squares = decay(100.0, 2e-6, 1e6, (0, 0))
    yield "a = 100, k = 2E-6 from 0, scaled", cells, names, options(solver_scl="1"), squares, 100.0, 2e-6


NOISE = (0.3, -0.2, 0.1, -0.4, 0.25, -0.05, 0.15, -0.3, 0.2, -0.1)


def line(s, start):
    """Cells and names of the line fit at scale s from `start`; the intercept, slope and sum of
    squares by the normal equations."""
    xs = [s * (i + 1) for i in range(10)]
    ys = [2 * s + 0.5 * x + s * e for x, e in zip(xs, NOISE)]
    count, sx, sy = len(xs), sum(xs), sum(ys)
    sxx, sxy = sum(x * x for x in xs), sum(x * y for x, y in zip(xs, ys))
    slope = (count * sxy - sx * sy) / (count * sxx - sx * sx)
    intercept = (sy - slope * sx) / count
    squares = sum((y - intercept - slope * x) ** 2 for x, y in zip(xs, ys))
    cells = {"B1": start[0], "B2": start[1], "B4": "=SUMPRODUCT((E1:E10-$B$1-$B$2*D1:D10)^2)"}
    for i, (x, y) in enumerate(zip(xs, ys)):
        cells[f"D{i + 1}"], cells[f"E{i + 1}"] = x, y
    names = [(n, "2" if n == "solver_neg" else v) for n, v in model_names("Model!$B$1:$B$2", "Model!$B$4", "2", [])]
    return cells, names, intercept, slope, squares


# name, scale, start, options.
LINE_CASES = [
    ("x1E6 from 0, scaled", 1e6, (0, 0), options(solver_scl="1")),
    ("x1E6 from 0, scaled, precision 1E-6", 1e6, (0, 0), options(solver_scl="1", solver_pre="0.000001")),
    ("x1E6 from 0", 1e6, (0, 0), options()),
    ("x1E-3 from 0, scaled", 1e-3, (0, 0), options(solver_scl="1")),
    ("x1E-6 from 0", 1e-6, (0, 0), options()),
    ("x1E-6 from 0, scaled", 1e-6, (0, 0), options(solver_scl="1")),
    ("x1E11 from 0, scaled", 1e11, (0, 0), options(solver_scl="1")),
    ("x1E-3 from far, precision 1E-6", 1e-3, (1, 1000), options(solver_pre="0.000001")),
    ("x1E-3 from far, scaled, precision 1E-6", 1e-3, (1, 1000), options(solver_scl="1", solver_pre="0.000001")),
]


class GrgFitsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, cells, names):
        """Solves the model; xlhost's output and the cells' values, after a result of 0, 1 or 2."""
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Model", cells)], [(n, 0, v) for n, v in names])
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertIn(result, (0, 1, 2), out)
        return out, values

    def test_a_decay_fit_reaches_its_exact_answer(self):
        for name, cells, names, settings, squares, a, k in cases():
            for road in ROADS:
                with self.subTest(case=name, road=road):
                    out, values = self.solve(cells, names + settings + ROADS[road])
                    # The residuals vanish: the sum of squares is a rounding of the data's own.
                    self.assertLessEqual(values["Model!$B$4"], 1e-10 * squares, out)
                    self.assertAlmostEqual(values["Model!$B$1"], a, delta=1e-5 * a, msg=out)
                    self.assertAlmostEqual(values["Model!$B$2"], k, delta=1e-5 * k, msg=out)

    def test_a_line_fit_reaches_the_normal_equations_answer(self):
        for name, s, start, settings in LINE_CASES:
            cells, names, intercept, slope, squares = line(s, start)
            for road in ROADS:
                with self.subTest(case=name, road=road):
                    out, values = self.solve(cells, names + settings + ROADS[road])
                    # The sum of squares to 1E-6 of itself; the line's values across the data to
                    # 1E-4 of the data's size (the sum is flat at its least: an error e in the line
                    # costs e^2).
                    self.assertAlmostEqual(values["Model!$B$4"], squares, delta=1e-6 * squares, msg=out)
                    self.assertAlmostEqual(values["Model!$B$1"], intercept, delta=1e-4 * 10 * s, msg=out)
                    self.assertAlmostEqual(values["Model!$B$2"], slope, delta=1e-4, msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
