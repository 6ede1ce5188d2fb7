#!/usr/bin/python3
"""GRG's differences beside large values, solved by `xlhost solve` with Ambrel32.xll on the
interpreter road and the recalculation road (where the derivatives are differences through the
spreadsheet), with the options SolverReset writes: a step of 1E-6 from 0 or 5 changes a cell of
1E11 or more by less than its rounding (the last place of 2E11 is 3E-5), so the difference reads 0
though the derivative is 1, and GRG must not take that for an optimum at its start.

- min A1 + 2 A2 with A1 + A2 = 1E11 (and 1E13), non-negative, from (0, 1E11): the cheaper A1 takes
  it all, 1E11 at (1E11, 0); and the same maximising -A1 - 2 A2; forward and central differences;
  and with automatic scaling at 1E9 and 1E11.
- min {=SUM(ROW(A:D))+B1}, an array formula over whole columns (the row numbers 1 to 1,048,576 sum
  to 549,756,338,176), B1 in [0, 10] from 5: B1 = 0; and 2.2E12 + B1 likewise; automatic scaling
  off and on.
- One variable fitted to a target, min (F(A1) - F(a))^2 with F monotone, so A1 = a by hand: a forward
  difference's slope is off by half the curvature times its step, so near a the reduced gradient is
  that error and the steps it asks for lie beyond a. The run ends at a with the optimality test (0),
  or where no step improves it (2); on the interpreter road, whose derivatives are exact, with 0.

    test_grg_difference_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from test_grg_phase_one_road import RESET, model_names
from test_interpreter_road import INTERPRETER, RECALCULATION
from test_interpreter_workbooks_road import with_parts
from xlhost_road import RoadCase, write_book

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."
ROW_NUMBERS = 1048576 * 1048577 // 2


def options(**changed):
    """RESET with some options changed (solver_drv: 1 forward, 2 central differences)."""
    return [(name, changed.get(name, value)) for name, value in RESET]


class GrgDifferenceRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, cells, names, settings, array=None):
        """Result code, values by cell and output; `array`: the cell whose formula is an array formula."""
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Model", cells)], [(n, 0, v) for n, v in names + settings])
        if array:
            as_array = (f'<c r="{array}"><f>', f'<c r="{array}"><f t="array" ref="{array}">')
            with_parts(path, {}, {"xl/worksheets/sheet1.xml": [as_array]})
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values, out

    def assert_found(self, out, result):
        self.assertEqual(result, 0, out)
        self.assertEqual(out.splitlines()[0].split("\t")[1], FOUND)

    def test_an_equality_of_1e11_from_the_dearer_variable(self):
        for size in (1e11, 1e13):
            for goal, objective in (("2", "=A1+2*A2"), ("1", "=-A1-2*A2")):
                cells = {"A1": 0, "A2": size, "B1": objective, "C1": "=A1+A2"}
                names = model_names("Model!$A$1:$A$2", "Model!$B$1", goal, [("Model!$C$1", "2", repr(size))])
                for road, settings in ROADS.items():
                    for differences in ("1", "2"):
                        with self.subTest(size=size, goal=goal, road=road, differences=differences):
                            result, values, out = self.solve(cells, names, options(solver_drv=differences) + settings)
                            self.assert_found(out, result)
                            self.assertAlmostEqual(values["Model!$A$1"], size, delta=size * 1e-9, msg=out)
                            self.assertAlmostEqual(values["Model!$A$2"], 0, delta=size * 1e-9, msg=out)
                            self.assertAlmostEqual(abs(values["Model!$B$1"]), size, delta=size * 1e-9, msg=out)

    def test_an_equality_of_1e11_with_scaling(self):
        # A1 (start 0) keeps scale 1 beside A2's 2^36: A2's rate along the search, 2E-18 in the
        # engine's units, still meets its bound 0 ahead, where a long run of doublings called the
        # objective unbounded ("The Set Cell values do not converge.") at A1 = 21.47.
        for size in (1e9, 1e11):
            cells = {"A1": 0, "A2": size, "B1": "=A1+2*A2", "C1": "=A1+A2"}
            names = model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$C$1", "2", repr(size))])
            for road, settings in ROADS.items():
                with self.subTest(size=size, road=road):
                    result, values, out = self.solve(cells, names, options(solver_scl="1") + settings)
                    self.assertIn(result, (0, 1), out)
                    self.assertAlmostEqual(values["Model!$A$1"], size, delta=size * 1e-9, msg=out)
                    self.assertAlmostEqual(values["Model!$A$2"], 0, delta=size * 1e-9, msg=out)

    def test_a_large_objective_beside_a_variable_in_units(self):
        for formula, array, constant in (("=SUM(ROW(A:D))+B1", "E1", ROW_NUMBERS), ("=2.2E12+B1", None, 2.2e12)):
            cells = {"B1": 5, "E1": formula}
            names = model_names("Model!$B$1", "Model!$E$1", "2", [("Model!$B$1", "1", "10"), ("Model!$B$1", "3", "0")])
            for road, settings in ROADS.items():
                for scaling in ("0", "1"):
                    with self.subTest(formula=formula, road=road, scaling=scaling):
                        result, values, out = self.solve(cells, names, options(solver_scl=scaling) + settings, array)
                        self.assert_found(out, result)
                        self.assertAlmostEqual(values["Model!$B$1"], 0, delta=1e-6, msg=out)
                        self.assertEqual(values["Model!$E$1"], constant, out)

    def test_a_target_whose_last_slopes_are_the_differences_error(self):
        # (F, a, start, bounds); RATE(36, -A1, 10000) is the rate of a loan of 10000 paid back by 36
        # payments of A1. On the recalculation road the RATE fit ended with "converged" (1) at
        # 370.00000005 and the LN fit likewise: near a every trial along the steps the forward slopes
        # asked for was worse, and the steps after the restart changed the objective too little.
        # BINOMDIST(3, 10, A1, TRUE) ended with 2 on the interpreter road: 2.8E-17 passed for no
        # worse than 2.3E-17 in its line search, which doubled away from 0.52.
        cases = (("RATE(36,-{x},10000)", 370, 325, ("300", "400")), ("10000*({x}-1)", 1, 0, None),
                 ("{x}/1E6", 3e6, 0, None), ("LN({x})", 7e10, 1e10, None),
                 ("BINOMDIST(3,10,{x},TRUE)", 0.52, 0.25, ("0.1", "0.7")))
        for formula, answer, start, bounds in cases:
            f = lambda x: formula.replace("{x}", x)
            cells = {"A1": start, "B1": f"=({f('A1')}-{f(repr(answer))})^2"}
            rows = [("Model!$A$1", "3", bounds[0]), ("Model!$A$1", "1", bounds[1])] if bounds else []
            names = model_names("Model!$A$1", "Model!$B$1", "2", rows)
            for road, settings in ROADS.items():
                with self.subTest(formula=formula, road=road):
                    result, values, out = self.solve(cells, names, RESET + settings)
                    self.assertIn(result, (0,) if road == "interpreter" else (0, 2), out)
                    self.assertAlmostEqual(values["Model!$A$1"], answer, delta=1e-7 * answer, msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
