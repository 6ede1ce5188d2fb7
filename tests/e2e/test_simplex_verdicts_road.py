#!/usr/bin/python3
"""Whether the simplex engine's answer belongs to the model on the sheet, on the road a user takes:
Ambrel32.xll registered, `xlhost solve`, on the interpreter road (`solver_dia` 5 as SolverReset
writes it, and 2) and on the recalculation road (`solver_dia` 1).

A model through ABS, MIN or MAX of the variables is not linear, though it is linear along every ray
the engine's probes take from 0 and at the point where the coefficients are read. The engine either
refuses it (result 7, "The linearity conditions required by this Solver engine are not satisfied.",
the cells back at the start) or reaches its true optimum; never a vertex of the wrong linear model
called a solution. The optima, by hand:

- maximise |A1 - A2| over 0 <= A1, A2 <= 10: 10 at (10, 0) or (0, 10);
- minimise MIN(A1, A2) - 0.3 A1 - 0.5 A2 over the same box: a concave function, least at a vertex:
  0 at (0, 0), -3 at (10, 0), -5 at (0, 10), 2 at (10, 10); so -5 at (0, 10);
- minimise MAX(A1, 2 A2) with A1 + A2 >= s, A1, A2 >= 0: least where A1 = 2 A2 on A1 + A2 = s, at
  (2s/3, s/3), 2s/3; for s = 9 that is 6 at (6, 3), and the same shape at s = 9E-6 and 9E10.

A row computed with more rounding than its own terms carry: C1 = 1E11, C2 = C1 + A1, minimise A1
with C2 - C1 >= 0.7. The sheet holds 1E11 + A1 to 2^-16 (about 1.5E-5): at A1 = 0.7 the row is
1E11 + 45875 x 2^-16 - 1E11 = 0.69999694824..., 3.05E-6 short of 0.7. The answer is A1 = 0.7 where
the precision allows that shortfall (1E-5), else 7: never result 5, since A1 a little above 0.7 meets
the row on the sheet.

    test_simplex_verdicts_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

ROADS = {
    "interpreter, solver_dia 5": [("solver_int", "1"), ("solver_mda", "4"), ("solver_dia", "5")],
    "interpreter, solver_dia 2": [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "2")],
    "recalculation": [("solver_int", "2"), ("solver_mda", "4"), ("solver_dia", "1")],
}
NOT_OF_ITS_KIND = "The linearity conditions required by this Solver engine are not satisfied."


def book(path, cells, objective, maximise, rows, road, changing="Sheet1!$A$1:$A$2", box=None, options=()):
    """The model on Sheet1 through the simplex engine: rows (cell, relation 1 <= or 3 >=, right side),
    the variables non-negative or within the box (low, high) given as two rows on them."""
    constraints = list(rows)
    if box:
        constraints += [(changing, "3", str(box[0])), (changing, "1", str(box[1]))]
    names = [("solver_adj", changing), ("solver_opt", objective), ("solver_typ", "1" if maximise else "2"),
             ("solver_eng", "2"), ("solver_neg", "2" if box else "1"), ("solver_num", str(len(constraints)))]
    for k, (lhs, relation, rhs) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", lhs), (f"solver_rel{k}", relation), (f"solver_rhs{k}", rhs)]
    write_book(path, [("Sheet1", cells)], [(name, 0, value) for name, value in names + list(road) + list(options)])


class SimplexVerdictsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, path):
        """(result, message, values by cell) of `xlhost solve --quiet`."""
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        first = out.splitlines()[0]
        return result, first.split("\t", 1)[1] if "\t" in first else "", values

    def assert_refused_or_optimal(self, result, message, values, start, optimum, points):
        """Result 7 with the start back in the cells, or 0 at the optimum (one of its points)."""
        x = (values["Sheet1!$A$1"], values["Sheet1!$A$2"])
        if result == 7:
            self.assertEqual(message, NOT_OF_ITS_KIND)
            self.assertEqual(x, start)
            return
        self.assertEqual(result, 0, message)
        scale = max(1.0, abs(optimum))
        self.assertAlmostEqual(values["Sheet1!$B$1"], optimum, delta=1e-6 * scale)
        self.assertTrue(any(all(abs(a - b) <= 1e-6 * scale for a, b in zip(x, p)) for p in points), x)

    def test_kinks_of_the_variables_are_refused_or_solved(self):
        # (name, objective formula, maximise, box, start, optimum, its points), by hand (module text).
        cases = [
            ("ABS", "=ABS(A1-A2)", True, (0, 10), (1, 1), 10, [(10, 0), (0, 10)]),
            ("ABS from the corner", "=ABS(A1-A2)", True, (0, 10), (0, 0), 10, [(10, 0), (0, 10)]),
            ("MIN", "=MIN(A1,A2)-0.3*A1-0.5*A2", False, (0, 10), (1, 1), -5, [(0, 10)]),
            ("MIN from the corner", "=MIN(A1,A2)-0.3*A1-0.5*A2", False, (0, 10), (10, 10), -5, [(0, 10)]),
        ]
        for road_name, road in ROADS.items():
            for k, (name, formula, maximise, box, start, optimum, points) in enumerate(cases):
                with self.subTest(road=road_name, case=name):
                    path = os.path.join(self.folder.name, f"kink-{k}-{road[-1][1]}.xlsx")
                    cells = {"A1": start[0], "A2": start[1], "B1": formula}
                    book(path, cells, "Sheet1!$B$1", maximise, [], road, box=box)
                    self.assert_refused_or_optimal(*self.solve(path), start, optimum, points)

    def test_a_kink_the_coefficients_miss_is_refused_or_solved(self):
        # The slopes of MAX(A1, 2 A2) read one variable at a time from 0 are 1 and 2; the vertex of
        # that linear model, (s, 0), has the same value on the sheet, so only slopes there tell.
        for road_name, road in ROADS.items():
            for s, start in (("9", (1, 1)), ("9", (1000, 1000)), ("9E-6", (1, 1)), ("9E10", (0, 0))):
                with self.subTest(road=road_name, s=s, start=start):
                    path = os.path.join(self.folder.name, f"max-{s}-{start[0]}-{road[-1][1]}.xlsx")
                    cells = {"A1": start[0], "A2": start[1], "B1": "=MAX(A1,2*A2)", "B2": "=A1+A2"}
                    book(path, cells, "Sheet1!$B$1", False, [("Sheet1!$B$2", "3", s)], road)
                    third = float(s) / 3
                    self.assert_refused_or_optimal(*self.solve(path), start, 2 * third, [(2 * third, third)])

    def test_a_row_rounded_beyond_its_terms_is_met_or_refused_never_infeasible(self):
        # (precision, the results allowed): the row is 3.05E-6 short at A1 = 0.7 (module text).
        for road_name, road in ROADS.items():
            for precision, allowed in (("0.00000001", (0, 7)), ("0.000001", (0, 7)), ("0.00001", (0,))):
                with self.subTest(road=road_name, precision=precision):
                    path = os.path.join(self.folder.name, f"row-{precision}-{road[-1][1]}.xlsx")
                    cells = {"A1": 0, "C1": 1e11, "C2": "=C1+A1", "B2": "=C2-C1"}
                    book(path, cells, "Sheet1!$A$1", False, [("Sheet1!$B$2", "3", "0.7")], road,
                         changing="Sheet1!$A$1", options=[("solver_pre", precision)])
                    result, message, values = self.solve(path)
                    self.assertIn(result, allowed, message)
                    if result == 7:
                        self.assertEqual(message, NOT_OF_ITS_KIND)
                        self.assertEqual(values["Sheet1!$A$1"], 0)
                    else:
                        # 0.7 to the sheet's step of 2^-16 near 1E11.
                        self.assertAlmostEqual(values["Sheet1!$A$1"], 0.7, delta=2 ** -15)
                        self.assertGreaterEqual(1e11 + values["Sheet1!$A$1"] - 1e11, 0.7 - float(precision))


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
