#!/usr/bin/python3
"""What the simplex and evolutionary engines decide of a model, on the road a user takes: Ambrel32.xll
registered, `xlhost solve`, on the recalculation road (solver_int 2) and the interpreter road
(solver_int 1 with solver_dia 5, the interpreter's default). The values are by hand.

The simplex engine's quadratic method solves only objectives convex in the direction of
optimisation; its verdict comes from the objective's form over the range the variables can move,
whatever the start:
- min A1^2 - A2^2 with A1 + A2 <= 10, A1, A2 >= 0, from (1000, 0): the minimum is -100 at (0, 10), the
  objective a saddle; also with A1 an integer (the branch and bound).
- min 1E6*A1^2 - 1E-6*A2^2 on 0 <= A1, A2 <= 1000 from (1, 1), and A1^2 - 1E-6*A2^2 from (0, 0): the
  minimum is -1 at (0, 1000) (the last term moves the objective by 1E-6 * 1000^2 = 1 over the box).
Each answers 7 with the engine's message, and the cells keep the start. Convex forms with huge
ranges reach their optima: min 1E6*(A1-3)^2 + (A2-A1)^2 on 0 <= A1, A2 <= 1E6 from (1E5, 0) is 0 at
(3, 3); min (A1 - 2*A2)^2 + A2 with A1, A2 >= 0, A1 + A2 <= 1E11, from (1E9, 1E9) is 0 at (0, 0).

The evolutionary engine's claim about an equality: min (A1 - 3)^2 + (A2 - 7)^2 with A1 + A2 = 5 on
0 <= A1, A2 <= 10 is 12.5 at (0.5, 4.5), the point of the line nearest (3, 7). Over six seeds, on
both roads, a message that says the constraints are met comes with A1 + A2 within the precision of
5 (not 5.0006, where the engine's penalty lets it dip below 12.5); stopped at its count of feasible
solutions (solver_mip 5, `--stop-at-pause`) the run answers 23 with 23's message, and its claim
holds the same way.

The evolutionary engine on an equality under a non-smooth objective: min ABS(A1 - 3) + ABS(A2 - 7)
with A1 + A2 = 5 on 0 <= A1, A2 <= 10, from (0, 0). |A1 - 3| + |A2 - 7| >= (3 - A1) + (7 - A2) = 5,
met wherever A1 <= 3 and A2 <= 7 on the line: the minimum is 5. Over three seeds, on both roads, the
run meets the equality and reaches 5 (it answered 5, "could not find a feasible solution", on the
interpreter road, where no member was repaired onto the row).

The evolutionary engine past a start it cannot evaluate: min SQRT(A1-2) + (A1-5)^2 on 0 <= A1 <= 10
from A1 = 0, where the objective shows #NUM!, seed 7. With t = SQRT(A1 - 2) the derivative is
1 / (2t) + 2 (t^2 - 3); its larger zero t = 1.688776 (A1 = 4.851964) gives the minimum
1.688776 + 0.148036^2 = 1.710691 (the smaller zero, t = 0.0835, is a local maximum, 9.0417; the
objective is 9 at A1 = 2 and 27.83 at 10). The run goes on from points between the bounds and ends
there within 1E-3, not with "Excel error value returned" at the start: on the recalculation road and
on the interpreter road with its diagnosis (solver_dia 5 and 2) and without it (solver_dia 1). The
interpreter's build and diagnosis take the model's structure from the formulas, and an error value
at the start leaves that to the engine, as the cells do.

    test_engine_verdicts_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import math
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

ROADS = {
    "recalculation": [("solver_int", "2"), ("solver_dia", "1")],
    "interpreter": [("solver_int", "1"), ("solver_dia", "5")],
}
NOT_OF_ITS_KIND = "The linearity conditions required by this Solver engine are not satisfied."
EV_MINIMUM, EV_POINT = 1.710691, 4.851964
EQ_MINIMUM = 12.5
ALL_SATISFIED, NOT_ALL_SATISFIED = "All constraints are satisfied.", "Not all constraints are satisfied."
FEASIBLE_SOLUTIONS_STOP = "Stop chosen when the maximum number of feasible solutions was reached."


def model_book(path, cells, variables, objective, goal, constraints, engine, road, options=()):
    """A workbook of one sheet with the model's hidden names: `constraints` as (left, relation,
    right) with the relation codes of the model (1 <=, 2 =, 3 >=, 4 integer)."""
    names = [("solver_adj", f"Sheet1!{variables}"), ("solver_opt", f"Sheet1!{objective}"), ("solver_typ", goal),
             ("solver_eng", engine), ("solver_neg", "1"), ("solver_num", str(len(constraints)))]
    for k, (left, relation, right) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", f"Sheet1!{left}"), (f"solver_rel{k}", relation), (f"solver_rhs{k}", right)]
    write_book(path, [("Sheet1", cells)], [(name, 0, value) for name, value in names + list(road) + list(options)])


class EngineVerdictsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, book):
        rc, out, err = self.run_xlhost("solve", book, "--quiet")
        self.assertEqual(rc, 0, err + out)
        result, values = self.solved(out)
        first = out.splitlines()[0]
        return result, (first.split("\t", 1)[1] if "\t" in first else ""), values

    def quadratic(self, name, road, objective, start, constraints):
        book = os.path.join(self.folder.name, name + ".xlsx")
        model_book(book, {"A1": start[0], "A2": start[1], "B1": objective, "B2": "=A1+A2"}, "$A$1:$A$2", "$B$1",
                   "2", constraints, "2", road)
        return self.solve(book)

    def test_quadratic_forms_indefinite_over_their_range_end_with_seven_from_any_start(self):
        row = [("$B$2", "1", "10")]
        box = [("$A$1:$A$2", "3", "0"), ("$A$1:$A$2", "1", "1000")]
        # (objective, start, constraints): each a saddle over the variables' range (see the module's text).
        cases = [
            ("=A1^2-A2^2", (1000, 0), row),
            ("=A1^2-A2^2", (1000, 0), row + [("$A$1", "4", "integer")]),
            ("=1E6*A1^2-1E-6*A2^2", (1, 1), box),
            ("=A1^2-1E-6*A2^2", (0, 0), box),
        ]
        for road_name, road in ROADS.items():
            for k, (objective, start, constraints) in enumerate(cases):
                with self.subTest(road=road_name, objective=objective, start=start, constraints=len(constraints)):
                    result, message, values = self.quadratic(f"saddle-{road_name}-{k}", road, objective, start,
                                                             constraints)
                    self.assertEqual(result, 7, message)
                    self.assertEqual(message, NOT_OF_ITS_KIND)
                    self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), start)

    def test_convex_forms_with_huge_ranges_reach_their_optimum(self):
        # (objective, start, constraints, optimum, point), by hand (see the module's text).
        cases = [
            ("=1E6*(A1-3)^2+(A2-A1)^2", (1e5, 0), [("$A$1:$A$2", "1", "1E6")], 0, (3, 3)),
            ("=(A1-2*A2)^2+A2", (1e9, 1e9), [("$B$2", "1", "1E11")], 0, (0, 0)),
        ]
        for road_name, road in ROADS.items():
            for k, (objective, start, constraints, optimum, point) in enumerate(cases):
                with self.subTest(road=road_name, objective=objective):
                    result, message, values = self.quadratic(f"convex-{road_name}-{k}", road, objective, start,
                                                             constraints)
                    self.assertEqual(result, 0, message)
                    self.assertAlmostEqual(values["Sheet1!$B$1"], optimum, places=5)
                    self.assertAlmostEqual(values["Sheet1!$A$1"], point[0], places=4)
                    self.assertAlmostEqual(values["Sheet1!$A$2"], point[1], places=4)

    def test_the_evolutionary_engine_goes_on_past_a_start_it_cannot_evaluate(self):
        roads = {"recalculation": ROADS["recalculation"]}
        roads.update({f"interpreter-dia{d}": [("solver_int", "1"), ("solver_dia", d)] for d in ("5", "2", "1")})
        for road_name, road in roads.items():
            with self.subTest(road=road_name):
                book = os.path.join(self.folder.name, f"sqrt-{road_name}.xlsx")
                model_book(book, {"A1": 0, "B1": "=SQRT(A1-2)+(A1-5)^2"}, "$A$1", "$B$1", "2",
                           [("$A$1", "3", "0"), ("$A$1", "1", "10")], "3", road,
                           [("solver_rsd", "7"), ("solver_mni", "1"), ("solver_tim", "30")])
                result, message, values = self.solve(book)
                self.assertIn(result, (0, 1, 2), message)
                self.assertAlmostEqual(values["Sheet1!$B$1"], EV_MINIMUM, delta=1e-3)
                self.assertAlmostEqual(values["Sheet1!$A$1"], EV_POINT, delta=0.05)
                self.assertAlmostEqual(math.sqrt(values["Sheet1!$A$1"] - 2) + (values["Sheet1!$A$1"] - 5) ** 2,
                                       values["Sheet1!$B$1"], places=9)

    def test_the_evolutionary_engine_ends_with_the_cell_when_no_point_evaluates(self):
        # SQRT(-1-A1) is #NUM! everywhere on 0 <= A1 <= 10: the run ends naming the cell, and the
        # cell keeps its start.
        roads = {"recalculation": ROADS["recalculation"]}
        roads.update({f"interpreter-dia{d}": [("solver_int", "1"), ("solver_dia", d)] for d in ("5", "2", "1")})
        for road_name, road in roads.items():
            with self.subTest(road=road_name):
                book = os.path.join(self.folder.name, f"nowhere-{road_name}.xlsx")
                model_book(book, {"A1": 3, "B1": "=SQRT(-1-A1)+A1"}, "$A$1", "$B$1", "2",
                           [("$A$1", "3", "0"), ("$A$1", "1", "10")], "3", road,
                           [("solver_rsd", "7"), ("solver_mni", "1"), ("solver_tim", "30")])
                rc, out, err = self.run_xlhost("solve", book, "--quiet")
                self.assertEqual(rc, 0, err + out)
                self.assertEqual(out.splitlines()[0], "Result 12\tExcel error value returned at cell $B$1.", out)
                self.assertIn("Variable\tSheet1!$A$1\t3", out.splitlines())

    def solve_equality(self, name, road, seed, extra=()):
        book = os.path.join(self.folder.name, name + ".xlsx")
        model_book(book, {"A1": 0, "A2": 0, "B1": "=(A1-3)^2+(A2-7)^2", "B2": "=A1+A2"}, "$A$1:$A$2", "$B$1", "2",
                   [("$A$1:$A$2", "3", "0"), ("$A$1:$A$2", "1", "10"), ("$B$2", "2", "5")], "3", road,
                   [("solver_rsd", str(seed)), ("solver_mni", "3")] + list(extra))
        return book

    def assert_claim_holds(self, message, values):
        """A message that claims the constraints are met: A1 + A2 = 5 to the precision (1E-6 of 5),
        and the objective no lower than the line allows (12.5 less what that miss explains)."""
        x, y = values["Sheet1!$A$1"], values["Sheet1!$A$2"]
        if message.endswith(ALL_SATISFIED):
            self.assertLessEqual(abs(x + y - 5), 5e-6, message)
            self.assertGreaterEqual(values["Sheet1!$B$1"], EQ_MINIMUM - 1e-4)
        else:
            self.assertTrue(message.endswith(NOT_ALL_SATISFIED), message)

    def test_the_evolutionary_engine_claims_an_equality_only_where_it_holds(self):
        for road_name, road in ROADS.items():
            for seed in range(1, 7):
                with self.subTest(road=road_name, seed=seed):
                    result, message, values = self.solve(self.solve_equality(f"eq-{road_name}-{seed}", road, seed))
                    self.assertIn(result, (0, 1, 2, 5), message)
                    if result != 5:
                        self.assert_claim_holds(message, values)
                        self.assertAlmostEqual(values["Sheet1!$B$1"], EQ_MINIMUM, delta=0.05)

    def test_the_evolutionary_engine_meets_an_equality_under_a_non_smooth_objective(self):
        for road_name, road in ROADS.items():
            for seed in (1, 2, 3):
                with self.subTest(road=road_name, seed=seed):
                    book = os.path.join(self.folder.name, f"abs-{road_name}-{seed}.xlsx")
                    model_book(book, {"A1": 0, "A2": 0, "B1": "=ABS(A1-3)+ABS(A2-7)", "B2": "=A1+A2"}, "$A$1:$A$2",
                               "$B$1", "2", [("$A$1:$A$2", "1", "10"), ("$B$2", "2", "5")], "3", road,
                               [("solver_rsd", str(seed)), ("solver_mni", "2")])
                    result, message, values = self.solve(book)
                    self.assertIn(result, (0, 1, 2), message)
                    self.assertTrue(message.endswith(ALL_SATISFIED), message)
                    self.assertLessEqual(abs(values["Sheet1!$A$1"] + values["Sheet1!$A$2"] - 5), 5e-6)
                    self.assertAlmostEqual(values["Sheet1!$B$1"], 5, delta=5e-5)

    def test_the_evolutionary_engine_stopped_at_its_feasible_solutions(self):
        road = ROADS["recalculation"]
        for seed in range(1, 7):
            with self.subTest(seed=seed):
                book = self.solve_equality(f"eq-stop-{seed}", road, seed, [("solver_mip", "5")])
                rc, out, err = self.run_xlhost("solve", book, "--quiet", "--stop-at-pause")
                self.assertEqual(rc, 0, err + out)
                result, values = self.solved(out)
                message = out.splitlines()[0].split("\t", 1)[1]
                self.assertEqual(result, 23, message)
                self.assertTrue(message.startswith(FEASIBLE_SOLUTIONS_STOP), message)
                self.assert_claim_holds(message, values)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
