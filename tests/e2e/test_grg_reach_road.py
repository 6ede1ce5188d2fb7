#!/usr/bin/python3
"""GRG's line search reaches what lies ahead, solved by `xlhost solve` with Ambrel32.xll on the
interpreter and recalculation roads, scaling off and on, with the options SolverReset writes
(precision 1E-8). Each right answer by hand:

- max A1 + A2 with A1 + A2 <= 1E9 from (0, 0): the row is the only bound ahead, 1E9.
- min (A1 - 1E9)^2, A1 free, from 0: 0 at 1E9; min (A1 - 1E7)^2 from 0: 0 at 1E7.
- min (A1 - 3E6)^2 + (A2 - 4E6)^2 with A1 + A2 <= 5E6, free, from (0, 0): the nearest point of the
  half-plane to (3E6, 4E6) is (2E6, 3E6), 2 (1E6)^2 = 2E12.
- An advertising model, spend B3 from 1E6, sales 24 B3^0.62, max (40 sales - B3) / 1000: the
  slope 40 x 24 x 0.62 B3^-0.38 = 1 at B3 = 595.2^(1/0.38) = 20,032,932.7..., 12278.249...
- A Cobb-Douglas profit, max 1E4 B1^0.3 B2^0.5 - B1 - B2, from 1000 times its answer: where both
  rates vanish, B1 = 0.3 Y and B2 = 0.5 Y with Y = 1E4 B1^0.3 B2^0.5, so B2 = 5/3 B1 and
  B1 = (3000 (5/3)^0.5)^5, the profit 0.2 Y = 5.8094750193E17. From there the search passes B2's
  bound, where its rate is vast; the run must not then stop on small changes at -6E18. From a
  quarter of its answer (amounts of 2E17, whose last place is 32) the first steps must move the
  amounts by more than their rounding.
- min -1E-9 A1^2 + A2 on 0 <= A1, A2 <= 1E6 from (1, 1), also at precision 1E-6: the objective
  falls all the way along A1 (a rate of -2E-9 at A1 = 1) once A2 is at 0, -1000 at (1E6, 0).
- max 1E35 A1 with A1 <= 1 from 0.5: 1E35 at A1 = 1, an objective beyond the engines' infinity
  (1E30) that breaks no row.
- Unbounded (Result 4): max A1 - 1E-25 A2 with A2 <= 1 from (0, 0.5), where A2's bound lies ahead
  at a vanishing rate; max A1 - (A2 - 0.5)^2 with A2 <= 1 from (0, 0.6), where each search along
  both variables stops at a bound of A2 while A1 could go on without end; min A1^2 - 1E-8 A2^2,
  both free, no rows, from (1, 1), where A2 runs to the engine's infinity along a direction of 2E-8.

    test_grg_reach_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import math
import os
import sys
import unittest

from test_grg_phase_one_road import RESET
from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
LE = "1"
UNBOUNDED = "Result 4\tThe Set Cell values do not converge."
ADVERTISING_SPEND = (40 * 24 * 0.62) ** (1 / 0.38)
COBB_B1 = (3000 * (5 / 3) ** 0.5) ** 5
COBB_B2 = 5 / 3 * COBB_B1
COBB_PROFIT = 0.2 * 1e4 * COBB_B1 ** 0.3 * COBB_B2 ** 0.5

# name, cells, variables, objective, goal (1 max, 2 min), rows, non-negative, the optimum (None:
# unbounded) and the variables' values there; options beyond SolverReset's, if any.
CONCAVE = {"A1": 1, "A2": 1, "C1": "=-1E-9*A1^2+A2"}
CASES = [
    ("a row ahead", {"A1": 0, "A2": 0, "C1": "=A1+A2", "B1": "=A1+A2"}, "$A$1:$A$2", "$C$1", "1",
     [("$B$1", LE, "1000000000")], True, 1e9, {}),
    ("a free variable far away", {"A1": 0, "C1": "=(A1-1E9)^2"}, "$A$1", "$C$1", "2", [], False, 0, {"$A$1": 1e9}),
    ("a square 1E7 away", {"A1": 0, "C1": "=(A1-1E7)^2"}, "$A$1", "$C$1", "2", [], True, 0, {"$A$1": 1e7}),
    ("a half-plane", {"A1": 0, "A2": 0, "C1": "=(A1-3E6)^2+(A2-4E6)^2", "B1": "=A1+A2"}, "$A$1:$A$2", "$C$1", "2",
     [("$B$1", LE, "5000000")], False, 2e12, {"$A$1": 2e6, "$A$2": 3e6}),
    ("advertising", {"B3": 1e6, "B4": 24, "B5": 0.62, "B6": "=B4*B3^B5", "B7": "=(40*B6-B3)/1000"}, "$B$3", "$B$7",
     "1", [], True, (40 * 24 * ADVERTISING_SPEND ** 0.62 - ADVERTISING_SPEND) / 1000, {"$B$3": ADVERTISING_SPEND}),
    ("a bound at a vanishing rate", {"A1": 0, "A2": 0.5, "C1": "=A1-1E-25*A2"}, "$A$1:$A$2", "$C$1", "1",
     [("$A$2", LE, "1")], True, None, {}),
    ("a ray beside a bounded variable", {"A1": 0, "A2": 0.6, "C1": "=A1-(A2-0.5)^2"}, "$A$1:$A$2", "$C$1", "1",
     [("$A$2", LE, "1")], True, None, {}),
    ("a concave minimum", CONCAVE, "$A$1:$A$2", "$C$1", "2", [("$A$1:$A$2", LE, "1000000")], True, -1000,
     {"$A$1": 1e6, "$A$2": 0}),
    ("a concave minimum at precision 1E-6", CONCAVE, "$A$1:$A$2", "$C$1", "2", [("$A$1:$A$2", LE, "1000000")], True,
     -1000, {"$A$1": 1e6, "$A$2": 0}, [("solver_pre", "0.000001")]),
    ("an objective beyond 1E30", {"A1": 0.5, "C1": "=1E35*A1"}, "$A$1", "$C$1", "1", [("$A$1", LE, "1")], True, 1e35,
     {"$A$1": 1}),
    ("a free saddle", {"A1": 1, "A2": 1, "C1": "=A1^2-1E-8*A2^2"}, "$A$1:$A$2", "$C$1", "2", [], False, None, {}),
]


def model_names(variables, objective, goal, rows, non_negative, scaling, options=()):
    names = [("solver_adj", f"S!{variables}"), ("solver_opt", f"S!{objective}"), ("solver_typ", goal),
             ("solver_neg", "1" if non_negative else "2"), ("solver_num", str(len(rows)))]
    for k, (lhs, relation, rhs) in enumerate(rows, 1):
        names += [(f"solver_lhs{k}", f"S!{lhs}"), (f"solver_rel{k}", relation), (f"solver_rhs{k}", rhs)]
    replaced = {"solver_scl"} | {name for name, _ in options}
    return [o for o in RESET if o[0] not in replaced] + [("solver_scl", scaling)] + list(options) + names


class GrgReachRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def test_bounded_models_reach_their_optimum_and_unbounded_ones_answer_4(self):
        self.assertAlmostEqual(ADVERTISING_SPEND, 20032932.7, delta=0.1)
        for name, cells, variables, objective, goal, rows, non_negative, optimum, point, *options in CASES:
            for scaling in ("0", "1"):
                for road, road_options in ROADS.items():
                    with self.subTest(case=name, scaling=scaling, road=road):
                        path = os.path.join(self.folder.name, "model.xlsx")
                        names = model_names(variables, objective, goal, rows, non_negative, scaling,
                                            *options) + road_options
                        write_book(path, [("S", cells)], [(n, 0, v) for n, v in names])
                        rc, out, err = self.run_xlhost("solve", path, "--quiet")
                        self.assertEqual(rc, 0, err)
                        result, values = self.solved(out)
                        if optimum is None:
                            self.assertEqual(out.splitlines()[0], UNBOUNDED, out)
                            continue
                        self.assertIn(result, (0, 1, 2), out)
                        # The objective to 1E-8 of its size (a square's 0 to 1E-3: a point within
                        # 3E-2 of 1E9 differs from it in the 11th digit).
                        self.assertAlmostEqual(values[f"S!{objective}"], optimum, delta=max(1e-8 * optimum, 1e-3),
                                               msg=out)
                        for cell, value in point.items():
                            self.assertAlmostEqual(values[f"S!{cell}"], value, delta=1e-6 * max(value, 1), msg=out)

    def test_cobb_douglas_from_far_reaches_its_optimum(self):
        # The profit is flat at its top (a relative error e in the point costs about e^2): each run
        # within 1E-6 of the profit. From far with scaling it had ended at -6.1E18. From far without
        # scaling it ended at -4.3E20 with "Solver has converged" on the interpreter road (the
        # costs written as 1*B1): the quasi-Newton matrix was spoilt where B1 left 0 with a rate of
        # 2E19, and the steepest-descent step the convergence test asks for before it ends a run
        # was read, after a failed search, as steepest descent already failed. From a quarter of the
        # answer: its first steps moved the amounts by 28, lost in their rounding, and the run ended
        # converged at its start (3.77E17).
        for start, scaling, costs in ((1e3, "0", "-B1-B2"), (1e3, "0", "-1*B1-1*B2"), (1e3, "1", "-B1-B2"),
                                      (0.25, "0", "-B1-B2")):
            cells = {"B1": start * COBB_B1, "B2": start * COBB_B2, "B3": f"=10000*B1^0.3*B2^0.5{costs}"}
            tolerance = 1e-6
            for road, options in ROADS.items():
                with self.subTest(start=start, scaling=scaling, costs=costs, road=road):
                    path = os.path.join(self.folder.name, "model.xlsx")
                    names = model_names("$B$1:$B$2", "$B$3", "1", [], True, scaling) + options
                    write_book(path, [("S", cells)], [(n, 0, v) for n, v in names])
                    rc, out, err = self.run_xlhost("solve", path, "--quiet")
                    self.assertEqual(rc, 0, err)
                    result, values = self.solved(out)
                    self.assertIn(result, (0, 1, 2), out)
                    self.assertAlmostEqual(values["S!$B$3"], COBB_PROFIT, delta=tolerance * COBB_PROFIT, msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
