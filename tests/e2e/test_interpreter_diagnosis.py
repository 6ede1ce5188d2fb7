#!/usr/bin/python3
"""The interpreter's diagnosis on the road a user takes: solves with the diagnosis (solver_dia 3)
and the deep diagnosis (solver_dia 4, written with solver_int 1 and solver_mda 2 or 3 as the model
dialog writes them) reach the same result and cells as the recalculation road with the simplex, GRG
and evolutionary engines; the Solver Model dialog's Check Model shows the interpreter's counts and
model type for models whose structure is known by hand.

    test_interpreter_diagnosis.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import re
import sys
import unittest

from xlhost_road import RoadCase
import test_interpreter_road as road

DIAGNOSIS = [("solver_int", "1"), ("solver_mda", "2"), ("solver_dia", "3")]
DEEP = [("solver_int", "1"), ("solver_mda", "3"), ("solver_dia", "4")]

# min x^2 + y^2 + x with x + y >= 1 and 2x <= 5: a convex QP. By hand, on the line x + y = 1 the
# objective is 2x^2 - x + 1, least at x = 1/4, y = 3/4 with objective 0.875.
QP = (
    [("Sheet1", {"A1": 1, "A2": 2, "B1": "=A1^2+A2^2+A1", "B2": "=A1+A2", "B3": "=2*A1"})],
    [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"), ("solver_eng", "1"),
     ("solver_neg", "2"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$B$2"), ("solver_rel1", "3"),
     ("solver_rhs1", "1"), ("solver_lhs2", "Sheet1!$B$3"), ("solver_rel2", "1"), ("solver_rhs2", "5")])


# The smooth model of the interpreter road maximised: max 10 - (its objective), through GRG.
MAXIMISED = (
    [("Sheet1", dict(road.NLP[0][0][1], B1="=10-((A1-1)^2+(A2-2)^2+EXP(A1*A2/10))"))],
    [(n, "1" if n == "solver_typ" else v) for n, v in road.NLP[1]])


class InterpreterDiagnosis(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    # The interpreter road's helpers: a model written to a workbook, and a solve with options.
    written = road.InterpreterRoad.written
    solve = road.InterpreterRoad.solve

    def test_solves_with_the_diagnosis_reach_the_recalculation_roads_solution(self):
        models = [("LP", road.LP, 6, None), ("NLP", road.NLP, 5, {(0, 0), (0, 2)}),
                  ("nonsmooth", road.NONSMOOTH, 6, None), ("QP", QP, 5, {(0, 0), (0, 2)}),
                  ("maximised NLP", MAXIMISED, 5, {(0, 0), (0, 2)})]
        for options in (DIAGNOSIS, DEEP):
            for what, model, places, results in models:
                with self.subTest(f"{what} {options[2][1]}"):
                    book = self.written(model)
                    cells_result, cells, cells_out = self.solve(book, road.RECALCULATION)
                    result, values, out = self.solve(book, options)
                    if results:
                        self.assertIn((result, cells_result), results, out + cells_out)
                    else:
                        self.assertEqual(result, cells_result, out + cells_out)
                    for cell, value in cells.items():
                        self.assertAlmostEqual(values[cell], value, places=places, msg=f"{cell}\n{out}\n{cells_out}")
        result, values, out = self.solve(self.written(QP), DEEP)
        self.assertAlmostEqual(values["Sheet1!$B$1"], 0.875, places=5, msg=out)

    def check_model(self, model, options):
        """The Solver Model dialog's statistics after Check Model: control id -> text."""
        book = road.with_options(self.written(model), os.path.join(self.folder.name, "check.xlsx"), options)
        script = os.path.join(self.folder.name, "check.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "click Model", "click \"Check Model\"", "click Close",
                               "click Close"]) + "\n")
        rc, out, err = self.run_xlhost("ui", book, script)
        self.assertEqual(rc, 0, err)
        return out

    def original_page(self, out):
        """The Original page of the dialog as it closed: control id -> text."""
        closing = out[out.rfind('dialog "Solver Model"'):]
        page = closing[closing.find('page "Original"'):closing.find('page "Transformed"')]
        return dict(re.findall(r'(?:edit read-only|static) (\d+) "([^"]*)"', page))

    def test_check_model_shows_the_counts_and_the_type(self):
        # The QP by hand: variables 2 (smooth 2, quadratic 2, linear 0); functions 3 (smooth 3,
        # quadratic 1, linear 2); dependencies 5 (smooth 5, quadratic 2, linear 3) of 6 pairs; the
        # cells A1, A2, B1, B2, B3; a convex QP.
        page = self.original_page(self.check_model(QP, DEEP))
        expected = {"1157": "2", "1163": "3", "1167": "5", "1158": "2", "1164": "3", "1168": "5", "1159": "2",
                    "1165": "1", "1169": "2", "1160": "0", "1166": "2", "1170": "3", "1171": "83.33", "1172": "5",
                    "1173": "QP Convex"}
        self.assertEqual({k: page.get(k) for k in expected}, expected)
        # The types of the other models: an LP on two sheets, a nonsmooth model, a smooth NLP whose
        # convexity the check does not decide.
        for model, options, kind in ((road.LP, DEEP, "LP Convex"), (road.NONSMOOTH, DIAGNOSIS, "NSP"),
                                     (road.NLP, DEEP, "NLP")):
            with self.subTest(kind):
                self.assertEqual(self.original_page(self.check_model(model, options)).get("1173"), kind)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    road.XLHOST, road.EXAMPLES, road.ADDIN = XLHOST, EXAMPLES, ADDIN
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
