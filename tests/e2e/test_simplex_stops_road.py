#!/usr/bin/python3
"""How the simplex engine ends on the road a user takes: Ambrel32.xll registered, `xlhost ui` and
`xlhost solve`.

A branch-and-bound run stopped by its time limit: a knapsack of 30 binary items and 5 rows solved from
the Solver dialog by `xlhost ui`, whose clock lets a millisecond pass at each reading, so that a limit
of one second runs out at the same place on every run, inside a subproblem's solve (the engine reads
the clock at each of its iterations, the search once per subproblem), after the primal heuristic's
first integer points and long before the search ends (more than ten seconds), with the integer aids
(dual simplex, presolve, scaling and cuts) off and on. Stop at the time limit's pause keeps the best
integer point found: every item 0 or 1, every row met, a value above the empty knapsack's (the start).

A quadratic objective that is not convex in its direction: maximise x*y over x + y <= 10 with x, y
non-negative (the maximum is 25 at (5, 5), by hand; x*y is a saddle). The engine's decomposition
solves only objectives convex in the direction of optimisation: from the starts 0, 1 and 3, on the
interpreter road and on the recalculation road, it ends with result 7 and the engine's message, and
the cells keep the start, not a vertex at the iteration limit (0 at (0, 10)) nor the saddle point
called a solution. The same for forms whose wrong curvature the method's own points miss, by hand:
minimising x^2 - y^2 over x + y <= 10 (-100 at (0, 10)), with 3x + y added (-90 there), with x added
over x - y <= 2 (unbounded below), and xy or x^2 - y^2 over [-2, 2]^2 (-4 at (2, -2), at (0, 2)) from
several starts, and with an integer variable through the branch and bound. Convex ones reach their
optima: x^2 + y^2 - 4x - 6y minimised over x + y <= 3 (-11 at (1, 2)), 10x + 8y - x^2 - y^2 - xy
maximised over x + y <= 4 (25 at (3, 1)), the semidefinite x^2 - 2x - y over x + y <= 10 (-10.25 at
(0.5, 9.5)) and (x - 1.4)^2 + (y - 2.6)^2 with x an integer (0.16 at (1, 2.6)).

    test_simplex_stops_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import random
import sys
import unittest

import openpyxl
from openpyxl.utils import get_column_letter

import test_integer_stops_road as stops
from xlhost_road import RoadCase, write_book

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "2")]
RECALCULATION = [("solver_int", "2"), ("solver_mda", "1"), ("solver_dia", "1")]
NOT_OF_ITS_KIND = "The linearity conditions required by this Solver engine are not satisfied."
MENU = "menu Ambre&lite..."
TIME_STOP = "Stop chosen when the maximum time limit was reached. All constraints are satisfied."


def knapsack(items=30, rows=5, seed=2):
    """A knapsack of binary items with several rows: weights (one list per row), the items' values
    and each row's capacity, half its weights."""
    rng = random.Random(seed)
    weights = [[rng.randint(5, 40) for _ in range(items)] for _ in range(rows)]
    values = [sum(row[j] for row in weights) // rows + rng.randint(0, 10) for j in range(items)]
    return weights, values, [sum(row) // 2 for row in weights]


def knapsack_book(path, weights, values, capacities, options=()):
    """max SUMPRODUCT(x, values) over binary x in row 2 (from column A), the values in row 3 and row
    i's weights in row 4 + i; the objective in A20, row i's total in A21 + i <= B21 + i."""
    column = lambda k: get_column_letter(k + 1)
    last = column(len(values) - 1)
    cells = {"A20": f"=SUMPRODUCT(A2:{last}2,A3:{last}3)"}
    for k, v in enumerate(values):
        cells[f"{column(k)}2"], cells[f"{column(k)}3"] = 0, v
        for i, row in enumerate(weights):
            cells[f"{column(k)}{4 + i}"] = row[k]
    names = [("solver_adj", f"Sheet1!$A$2:${last}$2"), ("solver_opt", "Sheet1!$A$20"), ("solver_typ", "1"),
             ("solver_eng", "2"), ("solver_neg", "1"), ("solver_tol", "0")]
    for i, capacity in enumerate(capacities):
        cells[f"A{21 + i}"] = f"=SUMPRODUCT(A2:{last}2,A{4 + i}:{last}{4 + i})"
        cells[f"B{21 + i}"] = capacity
        names += [(f"solver_lhs{i + 1}", f"Sheet1!$A${21 + i}"), (f"solver_rel{i + 1}", "1"),
                  (f"solver_rhs{i + 1}", f"Sheet1!$B${21 + i}")]
    k = len(capacities) + 1
    names += [(f"solver_lhs{k}", f"Sheet1!$A$2:${last}$2"), (f"solver_rel{k}", "5"), (f"solver_rhs{k}", '"binary"'),
              ("solver_num", str(k))] + list(options)
    write_book(path, [("Sheet1", cells)], [(name, 0, value) for name, value in names])
    return [f"{column(k)}2" for k in range(len(values))]


def quadratic_book(path, objective, start, road, rows=(("=A1+A2", "1", "10"),), maximise=False, box=None,
                   integer=False):
    """The objective in B1 over A1:A2 from `start` through the simplex engine, row i's formula in
    B(1 + i) with its relation (1 <=, 3 >=) and right-hand side; the variables non-negative, or within
    the box (low, high) by two rows on A1:A2; A1 an integer when asked."""
    cells = {"A1": start[0], "A2": start[1], "B1": objective}
    constraints = [(f"Sheet1!$B${2 + i}", relation, rhs) for i, (formula, relation, rhs) in enumerate(rows)]
    for i, (formula, _, _) in enumerate(rows):
        cells[f"B{2 + i}"] = formula
    if box:
        constraints += [("Sheet1!$A$1:$A$2", "3", str(box[0])), ("Sheet1!$A$1:$A$2", "1", str(box[1]))]
    if integer:
        constraints.append(("Sheet1!$A$1", "4", '"integer"'))
    names = [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "1" if maximise else "2"),
             ("solver_eng", "2"), ("solver_neg", "2" if box else "1"), ("solver_num", str(len(constraints)))]
    for k, (lhs, relation, rhs) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", lhs), (f"solver_rel{k}", relation), (f"solver_rhs{k}", rhs)]
    write_book(path, [("Sheet1", cells)], [(name, 0, value) for name, value in names + list(road)])


def product_book(path, start, road):
    """max A1*A2 with A1 + A2 <= 10 (B2), the variables non-negative, through the simplex engine."""
    quadratic_book(path, "=A1*A2", (start, start), road, maximise=True)


class SimplexStopsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    solve = stops.IntegerStopsRoad.solve  # (result, message, values) of `xlhost solve --quiet`

    def test_a_time_limit_inside_a_subproblem_keeps_the_best_integer_point(self):
        weights, values, capacities = knapsack()
        for aids in ("0", "1"):
            with self.subTest(aids=aids):
                book = os.path.join(self.folder.name, f"knapsack-{aids}.xlsx")
                options = [("solver_tim", "1"), ("solver_phr", "1")]
                options += [(name, aids) for name in ("solver_dua", "solver_pro", "solver_scl")]
                cells = knapsack_book(book, weights, values, capacities, options)
                script = os.path.join(self.folder.name, "stop.txt")
                with open(script, "w", encoding="utf-8") as f:
                    f.write("\n".join([MENU, "click Solve", "click Stop", "wait 100", "click OK"]) + "\n")
                saved = os.path.join(self.folder.name, f"kept-{aids}.xlsx")
                rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
                self.assertEqual(rc, 0, err + out)
                pauses = [r for r in self.renderings(out, "Show Trial Solution") if r[0] == "open"]
                self.assertEqual(len(pauses), 1, out)
                self.assertIn('static 1141 "The maximum time limit was reached; continue anyway?"', pauses[0][1])
                self.assertIn(f'static 1154 "{TIME_STOP}"', self.renderings(out, "Solver Results")[0][1])
                sheet = openpyxl.load_workbook(saved).active
                x = [sheet[cell].value for cell in cells]
                self.assertTrue(all(v in (0, 1) for v in x), x)
                for row, capacity in zip(weights, capacities):
                    self.assertLessEqual(sum(w * v for w, v in zip(row, x)), capacity)
                self.assertGreater(sum(c * v for c, v in zip(values, x)), 0, "an integer point better than the start")

    def test_a_product_maximised_is_not_of_the_engines_kind(self):
        for road_name, road in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
            for start in (0, 1, 3):
                with self.subTest(road=road_name, start=start):
                    book = os.path.join(self.folder.name, f"product-{road_name}-{start}.xlsx")
                    product_book(book, start, road)
                    result, message, values = self.solve(book)
                    self.assertEqual(result, 7, message)
                    self.assertEqual(message, NOT_OF_ITS_KIND)
                    self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (start, start))
                    self.assertEqual(values["Sheet1!$B$1"], start * start)

    def test_a_quadratic_form_not_convex_in_its_direction_ends_with_seven(self):
        # (objective, its value, start, book options): the objective's whole form curves the wrong
        # way somewhere, though not along the first points the method takes; the true optima are by
        # hand.
        saddle = lambda x, y: x * x - y * y
        indefinite = [
            # -100 at (0, 10); the decomposition's points once met a stationary start or a master
            # that hid the direction.
            ("=A1^2-A2^2", saddle, (1, 1), {}),
            # -90 at (0, 10).
            ("=A1^2-A2^2+3*A1+A2", lambda x, y: x * x - y * y + 3 * x + y, (1, 1), {}),
            # Unbounded below along (0, t).
            ("=A1^2-A2^2+A1", lambda x, y: x * x - y * y + x, (1, 1), dict(rows=(("=A1-A2", "1", "2"),))),
            # Over -2 <= A1, A2 <= 2: -4 at (2, -2) and (-2, 2).
            ("=A1*A2", lambda x, y: x * y, (1, 1), dict(rows=(), box=(-2, 2))),
            # Over the same box: -4 at (0, 2) and (0, -2); (2, 2) is no local minimum either.
            ("=A1^2-A2^2", saddle, (1, 1), dict(rows=(), box=(-2, 2))),
            ("=A1^2-A2^2", saddle, (1, 0), dict(rows=(), box=(-2, 2))),
            ("=A1^2-A2^2", saddle, (2, 1), dict(rows=(), box=(-2, 2))),
            # With A1 an integer, through the branch and bound: -100 at (0, 10).
            ("=A1^2-A2^2", saddle, (1, 1), dict(integer=True)),
        ]
        for road_name, road in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
            for k, (objective, value, start, options) in enumerate(indefinite):
                with self.subTest(road=road_name, objective=objective, start=start, options=options):
                    book = os.path.join(self.folder.name, f"indefinite-{road_name}-{k}.xlsx")
                    quadratic_book(book, objective, start, road, **options)
                    result, message, values = self.solve(book)
                    self.assertEqual(result, 7, message)
                    self.assertEqual(message, NOT_OF_ITS_KIND)
                    self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), start)
                    self.assertEqual(values["Sheet1!$B$1"], value(*start))

    def test_quadratic_forms_convex_in_their_direction_reach_the_optimum(self):
        # (objective, start, book options, optimum, point), by hand.
        definite = [
            # (x - 2)^2 + (y - 3)^2 - 13 nearest to (2, 3) on x + y = 3: (1, 2), -11.
            ("=A1^2+A2^2-4*A1-6*A2", (1, 1), dict(rows=(("=A1+A2", "1", "3"),)), -11, (1, 2)),
            # Unconstrained at (4, 2), beyond x + y <= 4; on x + y = 4 it is 16 + 6x - x^2: (3, 1), 25.
            ("=10*A1+8*A2-A1^2-A2^2-A1*A2", (1, 1), dict(rows=(("=A1+A2", "1", "4"),), maximise=True), 25, (3, 1)),
            # Semidefinite, no curvature along A2: on x + y = 10 it is x^2 - x - 10: (0.5, 9.5), -10.25.
            ("=A1^2-2*A1-A2", (1, 1), {}, -10.25, (0.5, 9.5)),
            # With A1 an integer: (1, 2.6), 0.16.
            ("=(A1-1.4)^2+(A2-2.6)^2", (0, 0), dict(integer=True), 0.16, (1, 2.6)),
        ]
        for road_name, road in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
            for k, (objective, start, options, optimum, point) in enumerate(definite):
                with self.subTest(road=road_name, objective=objective):
                    book = os.path.join(self.folder.name, f"definite-{road_name}-{k}.xlsx")
                    quadratic_book(book, objective, start, road, **options)
                    result, message, values = self.solve(book)
                    self.assertEqual(result, 0, message)
                    self.assertAlmostEqual(values["Sheet1!$B$1"], optimum, places=6)
                    self.assertAlmostEqual(values["Sheet1!$A$1"], point[0], places=5)
                    self.assertAlmostEqual(values["Sheet1!$A$2"], point[1], places=5)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
