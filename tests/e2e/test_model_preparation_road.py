#!/usr/bin/python3
"""Model preparations on the road a user takes (xlhost with Ambrel32.xll): lookups over constant
tables are resolved while the interpreter compiles the model, so a model whose only lookups are over
constants solves on the interpreter road as on the recalculation road and Check Model calls it a
convex LP; the convexity analyser proves a smooth model over bounded variables convex, and leaves
one it cannot decide as a plain NLP.

    test_model_preparation_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import sys
import unittest

from xlhost_road import RoadCase
import test_interpreter_road as road
import test_interpreter_diagnosis as diagnosis

# max 20 A1 + 30 A2 with A1 + A2 <= 4, both at least 0: the coefficients come from a VLOOKUP and an
# INDEX over the constant table D1:E3; by hand the optimum is 120 at A1 = 0, A2 = 4.
LOOKUP_LP = (
    [("Sheet1", {"A1": 1, "A2": 1, "D1": 1, "E1": 10, "D2": 2, "E2": 20, "D3": 3, "E3": 30,
                 "B1": "=VLOOKUP(2,D1:E3,2,FALSE)*A1+INDEX(E1:E3,3)*A2", "B2": "=A1+A2"})],
    [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "1"), ("solver_eng", "2"),
     ("solver_lin", "1"), ("solver_neg", "1"), ("solver_num", "1"), ("solver_lhs1", "Sheet1!$B$2"),
     ("solver_rel1", "1"), ("solver_rhs1", "4")])

# min EXP(A1) + EXP(A2) + (A1 - A2)^2 + A1 with -1 <= A1, A2 <= 1: convex over the bounds.
CONVEX_NLP = (
    [("Sheet1", {"A1": 0.5, "A2": 0.5, "B1": "=EXP(A1)+EXP(A2)+(A1-A2)^2+A1"})],
    [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"), ("solver_eng", "1"),
     ("solver_neg", "2"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$A$1:$A$2"), ("solver_rel1", "1"),
     ("solver_rhs1", "1"), ("solver_lhs2", "Sheet1!$A$1:$A$2"), ("solver_rel2", "3"), ("solver_rhs2", "-1")])

# The same with a sine term: not convex over the bounds, and not proven anything.
SINE_NLP = (
    [("Sheet1", dict(CONVEX_NLP[0][0][1], B1="=EXP(A1)+SIN(3*A2)"))],
    CONVEX_NLP[1])


class ModelPreparationRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    written = road.InterpreterRoad.written
    solve = road.InterpreterRoad.solve
    check_model = diagnosis.InterpreterDiagnosis.check_model
    original_page = diagnosis.InterpreterDiagnosis.original_page

    def test_a_model_with_lookups_over_constants_solves_as_on_the_recalculation_road(self):
        book = self.written(LOOKUP_LP)
        cells_result, cells, cells_out = self.solve(book, road.RECALCULATION)
        for options in (road.INTERPRETER, diagnosis.DEEP):
            with self.subTest(options[2][1]):
                result, values, out = self.solve(book, options)
                self.assertEqual(result, cells_result, out + cells_out)
                self.assertAlmostEqual(values["Sheet1!$B$1"], 120, places=6, msg=out)
                for cell, value in cells.items():
                    self.assertAlmostEqual(values[cell], value, places=6, msg=f"{cell}\n{out}\n{cells_out}")

    def test_check_model_types(self):
        for model, kind in ((LOOKUP_LP, "LP Convex"), (CONVEX_NLP, "NLP Convex"), (SINE_NLP, "NLP")):
            with self.subTest(kind):
                self.assertEqual(self.original_page(self.check_model(model, diagnosis.DEEP)).get("1173"), kind)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    road.XLHOST, road.EXAMPLES, road.ADDIN = XLHOST, EXAMPLES, ADDIN
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
