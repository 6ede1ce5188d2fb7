#!/usr/bin/python3
"""The model functions on the interpreter road: a workbook whose model is also written as ZymObj,
ZymVar and ZymCon formulas (as the add-in saves them), with model cells that read those formulas'
values, solves through xlhost on the interpreter road (solver_int 1) to the optimum of the
recalculation road, where the add-in's registered worksheet functions compute the same cells, and
to the optimum of the same model written without them. A distribution name of the simulation
families is no function of this model: the spreadsheet gives #NAME?, and the interpreter, which runs
such a name as a user-defined function of the workbook, finds none and says so; it never draws.

    test_model_functions_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase
import test_interpreter_road as road

# max 3 A1 + 2 A2 with A1 + A2 <= F1 and J1 - A1 <= 16, A >= 0. F1 is 5 times J2 (ZymVar over the
# two variables: 2), so 10; J1 is ZymObj of the objective (3 A1 + 2 A2), so the second constraint is
# 2 A1 + 2 A2 <= 16. By hand: A1 = 8, A2 = 0, objective 24. Were J2 0 the optimum would be 0; were
# J1 a constant, 30.
# E2 also reads the constraint formula J3 through N(), which is 0 on both roads.
FORMULAS = {
    "A1": 1, "A2": 1, "C1": "=3*A1+2*A2", "E1": "=A1+A2", "F1": "=5*J2",
    "E2": "=J1-A1+0*N(J3)",
    "J1": '=ZymObj(Sheet1!$C$1, "Max",0, "", "")',
    "J2": '=ZymVar(Sheet1!$A$1:$A$2, "", "")',
    "J3": '=ZymCon(Sheet1!$E$1, "<=", Sheet1!$F$1, "", "")',
    "J4": '=ZymCon(Sheet1!$E$2, "<=", 16, "", "")',
    "J5": '=ZymEngine("Standard GRG Nonlinear", "")',
    "K1": "=zymnormal(100,15)",
}
PLAIN = {"A1": 1, "A2": 1, "C1": "=3*A1+2*A2", "E1": "=A1+A2", "F1": 10, "E2": "=2*A1+2*A2"}
NAMES = [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$C$1"), ("solver_typ", "1"),
         ("solver_eng", "1"), ("solver_neg", "1"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$E$1"),
         ("solver_rel1", "1"), ("solver_rhs1", "Sheet1!$F$1"), ("solver_lhs2", "Sheet1!$E$2"),
         ("solver_rel2", "1"), ("solver_rhs2", "16")]


class ModelFunctionsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    written = road.InterpreterRoad.written
    solve = road.InterpreterRoad.solve

    def test_model_function_cells_give_the_optimum_of_both_roads(self):
        book = self.written(([("Sheet1", FORMULAS)], NAMES), "formulas.xlsx")
        plain = self.written(([("Sheet1", PLAIN)], NAMES), "plain.xlsx")
        # The spreadsheet's values of the cells: ZymVar counts 2 cells, ZymObj gives the objective's
        # value, the unknown distribution name an error.
        for formula, expected in (("J2", "2"), ("J1", "5"), ("F1", "10")):
            rc, out, err = self.run_xlhost("eval", book, formula)
            self.assertEqual((rc, out.strip()), (0, expected), f"{formula}: {err}")
        results = {}
        for name, path, options in (("interpreter", book, road.INTERPRETER), ("cells", book, road.RECALCULATION),
                                    ("plain interpreter", plain, road.INTERPRETER),
                                    ("plain cells", plain, road.RECALCULATION)):
            result, values, out = self.solve(path, options)
            self.assertIn(result, (0, 2), f"{name}\n{out}")
            results[name] = (values, out)
        for name, (values, out) in results.items():
            with self.subTest(name):
                self.assertAlmostEqual(values["Sheet1!$C$1"], 24, places=5, msg=out)
                self.assertAlmostEqual(values["Sheet1!$A$1"], 8, places=5, msg=out)
                self.assertAlmostEqual(values["Sheet1!$A$2"], 0, places=5, msg=out)

    def test_a_distribution_name_is_an_unknown_function_not_a_draw(self):
        # F1 adds IFERROR of K1: 0 in the spreadsheet (#NAME?), so the recalculation road keeps its
        # optimum; so does the interpreter, whose unknown name is #NAME? in K1 as well.
        cells = dict(FORMULAS, F1="=5*J2+IFERROR(K1,0)")
        book = self.written(([("Sheet1", cells)], NAMES), "unknown.xlsx")
        for formula, expected in (("K1", "#NAME?"), ("F1", "10")):
            rc, out, err = self.run_xlhost("eval", book, formula)
            self.assertEqual((rc, out.strip()), (0, expected), f"{formula}: {err}")
        result, values, out = self.solve(book, road.RECALCULATION)
        self.assertIn(result, (0, 2), out)
        self.assertAlmostEqual(values["Sheet1!$C$1"], 24, places=5, msg=out)
        result, values, out = self.solve(book, road.INTERPRETER)
        self.assertIn(result, (0, 2), out)
        self.assertAlmostEqual(values["Sheet1!$C$1"], 24, places=5, msg=out)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    road.XLHOST, road.EXAMPLES, road.ADDIN = XLHOST, EXAMPLES, ADDIN
    del sys.argv[1:4]
    unittest.main()
