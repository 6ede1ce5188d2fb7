#!/usr/bin/python3
"""Rows written many times larger than their terms' precision, solved by `xlhost solve` with
Ambrel32.xll on the interpreter road and the recalculation road, with automatic scaling on
(solver_scl 1) and off (solver_scl 2): a point the engine accepts is reported as the solution it is,
not as "could not find a feasible solution" because the row's value, in the row's own large units,
misses 0 by more than solver_pre.

- GRG: min (A1-3)^2 + (A2-1)^2 with 1E5*(A1*A2-2) = 0, with 1E7*(A1*A2-2) = 0, and with
  1E6*(A1^2+A2^2-4) <= 0.
- The simplex engine: max 3 A1 + 5 A2 with K*(A1/3+A2/7-1) <= 0 and K*(A1/7+A2/3-1) <= 0 for
  K = 1E5 and 1E10 (at 1E10 the rounding of the terms alone leaves the rows about 1E-6 from 0).
- A stop at GRG's iteration limit on the 1E5 row, at a point on the hyperbola to about 1E-10 of
  the terms (the row about 5E-5 from 0): the stop's message says that all constraints are
  satisfied, as the check of a solution's point judges it.
- An integer model on a row 1E12 times its terms' precision: max 2 A1 + A2 with
  1E12*(0.1 A1 + 0.2 A2 - 0.3) = 0, A1 <= 1.5 and integer. A1 = 1 leaves A2 = 1 (objective 3; A1 = 0
  gives 1.5); the row's value there is 1E12 times the rounding of 0.1 + 0.2 - 0.3, 5.6E-5. Branch and
  bound takes the point as its incumbent, as the kept point's check accepts it: GRG with automatic
  scaling, the simplex engine with and without.

- The other side: a row that misses its bound by more than rounding explains is broken, however
  large its terms. min A1 + A2 + A3 with A1 - A2 >= 50, A2 >= 1E10, 2 A3 >= 1, all integer, from
  A1 = A2 = 1E10, A3 = 1 (a start point that misses the first row by 50): the optimum is
  A2 = 1E10, A1 = A2 + 50, A3 = 1 (2 A3 >= 1 makes the integer A3 at least 1), 20000000051, on the
  simplex engine and GRG. And GRG stopped at its first iteration at A1 = A2 = 1E10 with
  A1 - A2 >= 50 and A1^2/1E10 - A2 >= 50 (both rows at 0): not all constraints are satisfied.

The optima are worked out by hand below.

    test_scaled_rows_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import math
import os
import sys
import unittest

from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
SCALING = {"on": "1", "off": "2"}
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."


def hyperbola_optimum():
    """min (x-3)^2 + (y-1)^2 on xy = 2. With y = 2/x the stationary points of
    (x-3)^2 + (2/x - 1)^2 satisfy (x-3) x^3 = (2 - x) 2, that is x^4 - 3x^3 + 2x - 4 = 0; its one
    positive root (Newton's method from 3) is the minimum (a root with x < 0 puts y < 0 and the
    objective above 16)."""
    x = 3.0
    for _ in range(50):
        x -= (x ** 4 - 3 * x ** 3 + 2 * x - 4) / (4 * x ** 3 - 9 * x ** 2 + 2)
    y = 2 / x
    return (x - 3) ** 2 + (y - 1) ** 2, (x, y)


def circle_optimum():
    """min (x-3)^2 + (y-1)^2 on x^2 + y^2 <= 4: the point of the circle of radius 2 towards (3, 1),
    (3, 1) * 2 / sqrt(10), at distance sqrt(10) - 2."""
    r = math.sqrt(10)
    return (r - 2) ** 2, (6 / r, 2 / r)


# (what, row formula, relation, optimum)
GRG_MODELS = [
    ("1E5 x product", "=1E5*(A1*A2-2)", "2", hyperbola_optimum()),
    ("1E7 x product", "=1E7*(A1*A2-2)", "2", hyperbola_optimum()),
    ("1E6 x circle", "=1E6*(A1^2+A2^2-4)", "1", circle_optimum()),
]


def model(objective, goal, engine, rows, start):
    """A1:A2 from `start`, the objective in B1, row k in C<k> against 0 or the row's third item."""
    cells = {"A1": start[0], "A2": start[1], "B1": objective}
    names = [("solver_adj", "Model!$A$1:$A$2"), ("solver_opt", "Model!$B$1"), ("solver_typ", goal),
             ("solver_eng", engine), ("solver_neg", "2"), ("solver_num", str(len(rows)))]
    for k, (formula, relation, *rhs) in enumerate(rows, 1):
        cells[f"C{k}"] = formula
        names += [(f"solver_lhs{k}", f"Model!$C${k}"), (f"solver_rel{k}", relation),
                  (f"solver_rhs{k}", rhs[0] if rhs else "0")]
    return cells, names


class ScaledRowsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, cells, names, options):
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Model", cells)], [(n, 0, v) for n, v in names + options])
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values, out

    def stopped(self, cells, names, options):
        """The first line and the values of a solve stopped at its iteration limit's pause (result 3)."""
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Model", cells)], [(n, 0, v) for n, v in names + options])
        rc, out, err = self.run_xlhost("solve", path, "--quiet", "--stop-at-pause")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertEqual(result, 3, out)
        return out.splitlines()[0], values, out

    def assert_solved(self, cells, names, options, objective, point, places, point_places):
        result, values, out = self.solve(cells, names, options)
        self.assertEqual(result, 0, out)
        self.assertIn(FOUND, out.splitlines()[0])
        self.assertAlmostEqual(values["Model!$B$1"], objective, places=places, msg=out)
        self.assertAlmostEqual(values["Model!$A$1"], point[0], places=point_places, msg=out)
        self.assertAlmostEqual(values["Model!$A$2"], point[1], places=point_places, msg=out)

    def test_grg_reports_the_optimum_of_a_row_many_times_its_size(self):
        # From (1, 1) and from empty cells, where the GRG engine reaches the optimum both with
        # scaling and without. The objective is flat to first order along the row at the optimum,
        # so the point is known to about the root of the objective's accuracy.
        for what, row, relation, (objective, point) in GRG_MODELS:
            for start in ((1, 1), (0, 0)):
                for road, scaling in ((r, s) for r in ROADS for s in SCALING):
                    with self.subTest(model=what, start=start, road=road, scaling=scaling):
                        cells, names = model("=(A1-3)^2+(A2-1)^2", "2", "1", [(row, relation)], start)
                        self.assert_solved(cells, names, ROADS[road] + [("solver_scl", SCALING[scaling])],
                                           objective, point, places=7, point_places=4)

    def test_a_stop_on_a_row_many_times_its_size_says_its_constraints_are_satisfied(self):
        # GRG reaches xy = 2 from (1, 1) and moves along it: after 20 iterations it is short of the optimum.
        what, row, relation, (objective, _) = GRG_MODELS[0]
        for road, scaling in ((r, s) for r in ROADS for s in SCALING):
            with self.subTest(road=road, scaling=scaling):
                cells, names = model("=(A1-3)^2+(A2-1)^2", "2", "1", [(row, relation)], (1, 1))
                options = ROADS[road] + [("solver_scl", SCALING[scaling]), ("solver_itr", "20")]
                first, values, out = self.stopped(cells, names, options)
                self.assertEqual(first, "Result 3\tStop chosen when the maximum iteration limit "
                                 "was reached. All constraints are satisfied.")
                x, y = values["Model!$A$1"], values["Model!$A$2"]
                self.assertAlmostEqual(x * y, 2, delta=1e-8, msg=out)
                self.assertGreater(values["Model!$B$1"], objective + 1e-6, out)

    def test_multistart_keeps_a_point_that_meets_the_row_in_the_users_units(self):
        # GRG with automatic scaling holds the 1E5 row within the precision of its bound, as the
        # check of the point a multistart keeps holds it. The box [0.5, 5] holds the optimum (about
        # (2.9, 0.69)).
        what, row, relation, (objective, point) = GRG_MODELS[0]
        for road in ROADS:
            with self.subTest(road=road):
                cells, names = model("=(A1-3)^2+(A2-1)^2", "2", "1", [(row, relation)], (1, 1))
                names = [(n, "3" if n == "solver_num" else v) for n, v in names]
                names += [("solver_lhs2", "Model!$A$1:$A$2"), ("solver_rel2", "1"), ("solver_rhs2", "5"),
                          ("solver_lhs3", "Model!$A$1:$A$2"), ("solver_rel3", "3"), ("solver_rhs3", "0.5")]
                options = ROADS[road] + [("solver_scl", "1"), ("solver_msl", "1"), ("solver_rsd", "7")]
                result, values, out = self.solve(cells, names, options)
                self.assertIn(result, (0, 17), out)
                self.assertAlmostEqual(values["Model!$B$1"], objective, places=6, msg=out)
                self.assertAlmostEqual(values["Model!$A$1"], point[0], places=3, msg=out)

    def test_branch_and_bound_keeps_an_integer_point_on_a_row_many_times_its_size(self):
        for engine, scalings in (("1", ("on",)), ("2", ("on", "off"))):
            for road, scaling in ((r, s) for r in ROADS for s in scalings):
                with self.subTest(engine=engine, road=road, scaling=scaling):
                    cells, names = model("=2*A1+A2", "1", engine,
                                         [("=1E12*(0.1*A1+0.2*A2-0.3)", "2"), ("=A1-1.5", "1")], (0, 0))
                    names = [(n, "3" if n == "solver_num" else v) for n, v in names]
                    names += [("solver_lhs3", "Model!$A$1"), ("solver_rel3", "4"), ("solver_rhs3", "integer")]
                    self.assert_solved(cells, names, ROADS[road] + [("solver_scl", SCALING[scaling])],
                                       3, (1, 1), places=9, point_places=9)

    def test_simplex_reports_the_optimum_of_rows_many_times_their_size(self):
        # The two rows meet where A1 = A2 = 21/10 (A1 (1/3 + 1/7) = 1), which beats the corners
        # (0, 3) and (3, 0) of the region: 16.8 against 15 and 9.
        for factor in ("1E5", "1E10"):
            rows = [(f"={factor}*(A1/3+A2/7-1)", "1"), (f"={factor}*(A1/7+A2/3-1)", "1")]
            for road, scaling in ((r, s) for r in ROADS for s in SCALING):
                with self.subTest(factor=factor, road=road, scaling=scaling):
                    cells, names = model("=3*A1+5*A2", "1", "2", rows, (0, 0))
                    self.assert_solved(cells, names, ROADS[road] + [("solver_scl", SCALING[scaling])],
                                       16.8, (2.1, 2.1), places=9, point_places=9)

    def test_a_miss_of_50_on_terms_of_1E10_is_no_solution(self):
        cells = {"A1": 1e10, "A2": 1e10, "A3": 1, "B1": "=A1+A2+A3", "C1": "=A1-A2", "C2": "=A2", "C3": "=2*A3"}
        names = [("solver_adj", "Model!$A$1:$A$3"), ("solver_opt", "Model!$B$1"), ("solver_typ", "2"),
                 ("solver_neg", "2"), ("solver_num", "4"),
                 ("solver_lhs1", "Model!$C$1"), ("solver_rel1", "3"), ("solver_rhs1", "50"),
                 ("solver_lhs2", "Model!$C$2"), ("solver_rel2", "3"), ("solver_rhs2", "1E10"),
                 ("solver_lhs3", "Model!$C$3"), ("solver_rel3", "3"), ("solver_rhs3", "1"),
                 ("solver_lhs4", "Model!$A$1:$A$3"), ("solver_rel4", "4"), ("solver_rhs4", "integer")]
        for engine in ("1", "2"):
            for road, scaling in ((r, s) for r in ROADS for s in SCALING):
                with self.subTest(engine=engine, road=road, scaling=scaling):
                    options = [("solver_eng", engine), ("solver_scl", SCALING[scaling])] + ROADS[road]
                    result, values, out = self.solve(cells, names, options)
                    self.assertEqual(result, 0, out)
                    self.assertIn(FOUND, out.splitlines()[0])
                    self.assertEqual(values["Model!$B$1"], 20000000051, out)
                    self.assertEqual(values["Model!$A$1"], 10000000050, out)
                    self.assertEqual(values["Model!$A$2"], 10000000000, out)
                    self.assertAlmostEqual(values["Model!$A$3"], 1, places=6, msg=out)

    def test_a_stop_at_rows_missed_by_50_on_terms_of_1E10_says_not_all_are_satisfied(self):
        rows = [("=A1-A2", "3", "50"), ("=A1^2/1E10-A2", "3", "50")]
        for road, scaling in ((r, s) for r in ROADS for s in SCALING):
            with self.subTest(road=road, scaling=scaling):
                cells, names = model("=A1+A2", "2", "1", rows, (1e10, 1e10))
                options = ROADS[road] + [("solver_scl", SCALING[scaling]), ("solver_itr", "1")]
                first, values, out = self.stopped(cells, names, options)
                self.assertEqual(first, "Result 3\tStop chosen when the maximum iteration limit "
                                 "was reached. Not all constraints are satisfied.")
                self.assertEqual(values["Model!$A$1"], 1e10, out)
                self.assertEqual(values["Model!$A$2"], 1e10, out)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
