#!/usr/bin/python3
"""What the simplex engine makes of a model's class, on the road a user takes: Ambrel32.xll registered,
`xlhost solve`, on the recalculation road (solver_int 2) and the interpreter road with its default
diagnosis (solver_dia 5) and with diagnosis 2. The interpreter's class comes from the formulas at every
diagnosis; the recalculation road probes the cells over the variables' ranges. Values by hand:

- min (A1-5000)^2 + (A2-7000)^2 with A1 + A2 <= 11000, A1, A2 >= 0, from (0, 0): the projection of
  (5000, 7000) on the half-plane moves each by 500: 500000 at (4500, 6500); the same with integers.
- min (A1-1E6)^2 + (A2-2E6)^2 on [0, 1E7]^2 from its optimum: 0 at (1E6, 2E6).
- max 1E6 - 1E-6 (A1-5E5)^2 - 1E-6 (A2-5E5)^2 on [0, 1E6]^2 with A1 + A2 <= 8E5: the projection
  (4E5, 4E5), 1E6 - 2E-6 * 1E10 = 980000.
- min (A1-5000)^2 with A1 free: 0 at 5000; min (A1-5E6)^2 with A1 free: 0 at 5E6, or 7 where the probes
  take it for a line, never 4: an unbounded verdict is checked on the cells along its ray; min (A1-1E9)^2
  with A1 free: 0 at 1E9 (its value at 0 tells the probes how far to look). min -A1 - 2 A2 with A1, A2 >= 0
  is unbounded: 4.
- min (A1-0.005)^2 + (A2-0.007)^2 with A1 + A2 <= 0.011, both free: the circle above at 1E-6 of its
  values, 5E-7 at (0.0045, 0.0065). min 1E5 (A1-A2)^2 + A1 + A2 on [0, 0.01]^2 with A1 >= 0.005 from
  (0.01, 0): the valley below at 1E-5, 0.0099975 at (0.005, 0.004995).
- min (A1-A2)^2 + A1 + A2 on [0, 1000]^2 with A1 >= 500 from (1000, 0): for a fixed A1 the best A2 is
  A1 - 0.5, leaving 2 A1 - 0.25; so 999.75 at (500, 499.5).
- Forms that are not convex over their ranges, answered 7 (or, where given, their optimum): max
  1E-7 A1 A2 on [0, 1E6]^2 from (1, 1) (1E5 at (1E6, 1E6)); min -1E-9 A1^2 + A2 on [0, 1E6]^2 (-1000 at
  (1E6, 0)); min A1^2 - 1E-7 A2^2 with the row 0.001 A2 <= 1 from (0, 0) and from (0, 500) (-0.1 at
  (0, 1000)); min A1^2 - 1E-8 A2^2 with both free (unbounded below: 4).
- A straight line by least squares through (1E6 i, 2E6 + 0.5E6 i + 1E6 e_i), i = 1..10, e = 0.3, -0.2, 0.1,
  -0.4, 0.25, -0.05, 0.15, -0.3, 0.2, -0.1, intercept A1 and slope A2 free, from (0, 0): the normal
  equations give 6130000/3 and 1621/3300, the sum of squares 17189E9/33 (variables of sizes 2E6 and 0.5);
  the same from (1E9, 1E3); the same points a thousand times larger, from (0, 0): 6130000E3/3 and
  1621/3300, the sum of squares 17189E15/33.
- A decay fit's sum of squares, SUMPRODUCT((y - A1 EXP(-A2 t))^2), is no quadratic: 7.
- Kinks between variables, with A1, A2 in [0, 10], answered 7 or at their optimum: max MIN(A1, A2) with
  A1 + 2 A2 <= 12 (4 at (4, 4)); max FLOOR(A1, 2) - 0.5 A1 (5 at A1 = 10); max MIN(A1:A2) - 0.3 A1 -
  0.5 A2 (along A1 = A2 = t it is 0.2 t, elsewhere less: 2 at (10, 10)); max IF(ISEVEN(A1), 10, 0) + A1
  (20 at A1 = 10).
- min A1 + A2 with A1, A2 integer in [0, 1E7] and A1 + A2 >= 1234567.4: 1234568, within seconds on every
  road (the objective's step of 1 prunes the tree).

    test_model_class_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import time
import unittest

from xlhost_road import RoadCase, write_book

ROADS = {
    "recalculation": [("solver_int", "2"), ("solver_dia", "1")],
    "interpreter": [("solver_int", "1"), ("solver_dia", "5")],
    "interpreter diagnosis 2": [("solver_int", "1"), ("solver_dia", "2")],
}
BOX_10 = [("$A$1:$A$2", "1", "10")]
# Ten points (1E6 i, 2E6 + 0.5E6 i + 1E6 e_i) and the sum of squares of a line through them, A1 + A2 x.
LINE_POINTS = dict({"B1": "=SUMPRODUCT((D1:D10-A1-A2*C1:C10)^2)"}, **{f"C{i}": 1e6 * i for i in range(1, 11)},
                   **{f"D{i}": 2e6 + 0.5e6 * i + 1e6 * e
                      for i, e in enumerate((0.3, -0.2, 0.1, -0.4, 0.25, -0.05, 0.15, -0.3, 0.2, -0.1), 1)})


def model_book(path, cells, goal, constraints, road, nonnegative=True):
    """One sheet, variables A1:A2, objective B1; `constraints` as (left, relation, right) with the
    relation codes of the model (1 <=, 2 =, 3 >=, 4 integer); the simplex engine."""
    names = [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", goal),
             ("solver_eng", "2"), ("solver_neg", "1" if nonnegative else "2"), ("solver_num", str(len(constraints)))]
    for k, (left, relation, right) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", f"Sheet1!{left}"), (f"solver_rel{k}", relation), (f"solver_rhs{k}", right)]
    write_book(path, [("Sheet1", cells)], [(name, 0, value) for name, value in names + list(road)])


# name: (cells beside B1's objective, goal 1 max / 2 min, constraints, non-negative, answers). Each
# answer is (result, objective, {cell: value}); a result alone accepts any values.
CASES = {
    "circle under a row": (
        {"A1": 0, "A2": 0, "B1": "=(A1-5000)^2+(A2-7000)^2", "B2": "=A1+A2"}, "2", [("$B$2", "1", "11000")], True,
        [(0, 500000, {"$A$1": 4500, "$A$2": 6500})]),
    "circle under a row, integers": (
        {"A1": 0, "A2": 0, "B1": "=(A1-5000)^2+(A2-7000)^2", "B2": "=A1+A2"}, "2",
        [("$B$2", "1", "11000"), ("$A$1:$A$2", "4", "integer")], True, [(0, 500000, {"$A$1": 4500, "$A$2": 6500})]),
    "huge circle from its optimum": (
        {"A1": 1e6, "A2": 2e6, "B1": "=(A1-1E6)^2+(A2-2E6)^2"}, "2", [("$A$1:$A$2", "1", "1E7")], True,
        [(0, 0, {"$A$1": 1e6, "$A$2": 2e6})]),
    "concave maximised": (
        {"A1": 0, "A2": 0, "B1": "=1E6-1E-6*(A1-5E5)^2-1E-6*(A2-5E5)^2", "B2": "=A1+A2"}, "1",
        [("$A$1:$A$2", "1", "1E6"), ("$B$2", "1", "8E5")], True, [(0, 980000, {"$A$1": 4e5, "$A$2": 4e5})]),
    "free square": (
        {"A1": 0, "A2": 0, "B1": "=(A1-5000)^2"}, "2", [], False, [(0, 0, {"$A$1": 5000})]),
    "free square far from zero": (
        {"A1": 0, "A2": 0, "B1": "=(A1-5E6)^2"}, "2", [], False, [(7, None, {}), (0, 0, {"$A$1": 5e6})]),
    "free square at 1E9": (
        {"A1": 0, "A2": 0, "B1": "=(A1-1E9)^2"}, "2", [], False, [(0, 0, {"$A$1": 1e9})]),
    "circle under a row at 1E-3, free": (
        {"A1": 0, "A2": 0, "B1": "=(A1-0.005)^2+(A2-0.007)^2", "B2": "=A1+A2"}, "2", [("$B$2", "1", "0.011")], False,
        [(0, 5e-7, {"$A$1": 0.0045, "$A$2": 0.0065})]),
    "valley at 1E-5 from its far corner": (
        {"A1": 0.01, "A2": 0, "B1": "=1E5*(A1-A2)^2+A1+A2", "B2": "=A1"}, "2",
        [("$A$1:$A$2", "1", "0.01"), ("$B$2", "3", "0.005")], True, [(0, 0.0099975, {"$A$1": 0.005, "$A$2": 0.004995})]),
    "unbounded line": ({"A1": 0, "A2": 0, "B1": "=-A1-2*A2"}, "2", [], True, [(4, None, {})]),
    "quadratic ends at its optimum, not on a short move": (
        {"A1": 1000, "A2": 0, "B1": "=(A1-A2)^2+A1+A2"}, "2", [("$A$1:$A$2", "1", "1000"), ("$A$1", "3", "500")],
        True, [(0, 999.75, {"$A$1": 500, "$A$2": 499.5})]),
    "small product maximised": (
        {"A1": 1, "A2": 1, "B1": "=1E-7*A1*A2"}, "1", [("$A$1:$A$2", "1", "1E6")], True,
        [(7, None, {}), (0, 1e5, {"$A$1": 1e6, "$A$2": 1e6})]),
    "small concave square minimised": (
        {"A1": 0, "A2": 0, "B1": "=-1E-9*A1^2+A2"}, "2", [("$A$1:$A$2", "1", "1E6")], True,
        [(7, None, {}), (0, -1000, {"$A$1": 1e6, "$A$2": 0})]),
    "saddle under a row from 0": (
        {"A1": 0, "A2": 0, "B1": "=A1^2-1E-7*A2^2", "B2": "=0.001*A2"}, "2", [("$B$2", "1", "1")], True,
        [(7, None, {}), (0, -0.1, {"$A$1": 0, "$A$2": 1000})]),
    "saddle under a row from 500": (
        {"A1": 0, "A2": 500, "B1": "=A1^2-1E-7*A2^2", "B2": "=0.001*A2"}, "2", [("$B$2", "1", "1")], True,
        [(7, None, {}), (0, -0.1, {"$A$1": 0, "$A$2": 1000})]),
    "free saddle": (
        {"A1": 0, "A2": 0, "B1": "=A1^2-1E-8*A2^2"}, "2", [], False, [(7, None, {}), (4, None, {})]),
    "line fit of an intercept and a slope of different sizes": (
        dict(LINE_POINTS, A1=0, A2=0), "2", [], False, [(0, 17189e9 / 33, {"$A$1": 6130000 / 3, "$A$2": 1621 / 3300})]),
    "line fit from far": (
        dict(LINE_POINTS, A1=1e9, A2=1e3), "2", [], False,
        [(0, 17189e9 / 33, {"$A$1": 6130000 / 3, "$A$2": 1621 / 3300})]),
    "line fit at 1E9": (
        dict(LINE_POINTS, A1=0, A2=0, **{f"C{i}": 1e9 * i for i in range(1, 11)},
             **{f"D{i}": 1e3 * LINE_POINTS[f"D{i}"] for i in range(1, 11)}), "2", [], False,
        [(0, 17189e15 / 33, {"$A$1": 6130000e3 / 3, "$A$2": 1621 / 3300})]),
    "decay fit": (
        {"A1": 0, "A2": 0, "C1": 0, "C2": 1, "C3": 2, "C4": 3, "C5": 4,
         "D1": 10, "D2": 6.065, "D3": 3.679, "D4": 2.231, "D5": 1.353,
         "B1": "=SUMPRODUCT((D1:D5-A1*EXP(-A2*C1:C5))^2)"}, "2", [], False, [(7, None, {})]),
    "MIN of two under a row": (
        {"A1": 0, "A2": 0, "B1": "=MIN(A1,A2)", "B2": "=A1+2*A2"}, "1", [("$B$2", "1", "12")] + BOX_10, True,
        [(7, None, {}), (0, 4, {"$A$1": 4, "$A$2": 4})]),
    "FLOOR": (
        {"A1": 0, "A2": 0, "B1": "=FLOOR(A1,2)-0.5*A1"}, "1", BOX_10, True, [(7, None, {}), (0, 5, {"$A$1": 10})]),
    "MIN of an area": (
        {"A1": 0, "A2": 0, "B1": "=MIN(A1:A2)-0.3*A1-0.5*A2"}, "1", BOX_10, True,
        [(7, None, {}), (0, 2, {"$A$1": 10, "$A$2": 10})]),
    "ISEVEN": (
        {"A1": 0, "A2": 0, "B1": "=IF(ISEVEN(A1),10,0)+A1"}, "1", BOX_10, True, [(7, None, {}), (0, 20, {"$A$1": 10})]),
}


class ModelClassRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, name, cells, goal, constraints, road, nonnegative):
        book = os.path.join(self.folder.name, "".join(ch if ch.isalnum() else "_" for ch in name) + ".xlsx")
        model_book(book, cells, goal, constraints, ROADS[road], nonnegative)
        rc, out, err = self.run_xlhost("solve", book, "--quiet")
        self.assertEqual(rc, 0, err + out)
        return self.solved(out), out

    @staticmethod
    def matches(answer, result, values):
        expected_result, objective, point = answer
        if result != expected_result:
            return False
        if objective is not None and abs(values.get("Sheet1!$B$1", float("nan")) - objective) > 1e-5 * (1 + abs(objective)):
            return False
        return all(abs(values.get("Sheet1!" + cell, float("nan")) - v) <= 1e-4 * (1 + abs(v)) for cell, v in point.items())

    def test_each_model_is_solved_or_refused_as_its_class_is_on_every_road(self):
        for name, (cells, goal, constraints, nonnegative, answers) in CASES.items():
            for road in ROADS:
                with self.subTest(model=name, road=road):
                    (result, values), out = self.solve(name, cells, goal, constraints, road, nonnegative)
                    self.assertTrue(any(self.matches(a, result, values) for a in answers), out)

    def test_an_integer_model_with_an_objective_step_is_solved_quickly_on_every_road(self):
        cells = {"A1": 0, "A2": 0, "B1": "=A1+A2"}
        constraints = [("$B$1", "3", "1234567.4"), ("$A$1:$A$2", "1", "1E7"), ("$A$1:$A$2", "4", "integer")]
        for road in ROADS:
            with self.subTest(road=road):
                begun = time.monotonic()
                (result, values), out = self.solve("step", cells, "2", constraints, road, True)
                self.assertEqual(result, 0, out)
                self.assertEqual(values["Sheet1!$B$1"], 1234568, out)
                # Without the step the tree enumerates for hours; with it the search is a few nodes.
                self.assertLess(time.monotonic() - begun, 60, out)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
