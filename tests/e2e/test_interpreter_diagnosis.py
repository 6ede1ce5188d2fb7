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

import openpyxl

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



def bounded(objective, low=-1, high=1, rows=()):
    """min objective of A1:A2 over [low, high]^2 (two rows on the variable cells), with further rows
    (cell, formula, relation, right side) below in column C."""
    cells = {"A1": 0, "A2": 0, "B1": objective}
    names = [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"),
             ("solver_eng", "1"), ("solver_neg", "2"), ("solver_num", str(2 + len(rows))),
             ("solver_lhs1", "Sheet1!$A$1:$A$2"), ("solver_rel1", "1"), ("solver_rhs1", str(high)),
             ("solver_lhs2", "Sheet1!$A$1:$A$2"), ("solver_rel2", "3"), ("solver_rhs2", str(low))]
    for k, (cell, formula, relation, right) in enumerate(rows, start=3):
        cells[cell] = formula
        names += [(f"solver_lhs{k}", f"Sheet1!${cell[0]}${cell[1:]}"), (f"solver_rel{k}", str(relation)),
                  (f"solver_rhs{k}", str(right))]
    return ([("Sheet1", cells)], names)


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

    def check_model(self, model, options, saved=None):
        """The transcript of Check Model in the Solver Model dialog (the book saved afterwards when
        saved names a file)."""
        book = road.with_options(self.written(model), os.path.join(self.folder.name, "check.xlsx"), options)
        script = os.path.join(self.folder.name, "check.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["answer default", "menu Ambre&lite...", "click Model", "click \"Check Model\"",
                               "click Close", "click Close"]) + "\n")
        rc, out, err = self.run_xlhost("ui", book, script, *(("--save", saved) if saved else ()))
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

    def test_check_model_calls_no_indefinite_function_convex(self):
        # EXP(x) + y^4 + x*y over [-1, 1]^2 has the Hessian [[1, 1], [1, 0]] at the origin, whose
        # eigenvalue (1 - sqrt 5) / 2 is negative, in either order of the variables; with x^2 + y^2
        # added instead of x*y, the Hessian diag(e^x + 2, 12y^2 + 2) is positive definite.
        for objective, kind in (("=EXP(A1)+A2^4+A1*A2", "NLP"), ("=EXP(A2)+A1^4+A1*A2", "NLP"),
                                ("=EXP(A1)+A2^4+A1^2+A2^2", "NLP Convex")):
            with self.subTest(objective):
                self.assertEqual(self.original_page(self.check_model(bounded(objective), DEEP)).get("1173"), kind)

    def test_check_model_proves_a_model_infeasible_over_its_contracted_box(self):
        # Over [0, 10]^2 the row x + y <= 2 leaves x, y in [0, 2], where x*y is at most 4: the row
        # x*y >= 5 cannot hold. Over the first box alone x*y reaches 100, so only the contraction
        # proves it. Without the second row the model is feasible and nothing is said.
        infeasible = bounded("=A1^2+A2^2", 0, 10, [("C1", "=A1+A2", 1, 2), ("C2", "=A1*A2", 3, 5)])
        feasible = bounded("=A1^2+A2^2", 0, 10, [("C1", "=A1+A2", 1, 2), ("C2", "=A1*A2", 3, 0.5)])
        box = 'message box "Ambrel V7.0": Solver could not find a feasible solution. -> OK'
        self.assertEqual(self.boxes(self.check_model(infeasible, DEEP)), [box])
        self.assertEqual(self.boxes(self.check_model(feasible, DEEP)), [])

    def test_check_model_counts_each_dependence_by_its_hand_class(self):
        # Over [-1, 1]^2, Check Model's counts of variables and of dependencies (of all, smooth,
        # quadratic, linear) and its type, by hand:
        # - x*x*y: x*x is quadratic, and a product with a factor that is not linear is smooth in
        #   every variable: x and y smooth, neither quadratic; x^2 y is not convex.
        # - CHOOSE(2, x*x, y) + x is y + x: the product CHOOSE leaves aside counts for nothing.
        # - IF(x > 0, y, 0) + x: x decides the branch (nonsmooth); y's coefficient jumps between 1
        #   and 0, so y is smooth, not linear, and still a dependence of the function.
        # - x*y*y + y: x and y smooth (x*y is quadratic, times y no longer).
        ids = ("1157", "1158", "1159", "1160", "1167", "1168", "1169", "1170", "1173")
        cases = (("=A1*A1*A2", ("2", "2", "0", "0", "2", "2", "0", "0", "NLP")),
                 ("=CHOOSE(2,A1*A1,A2)+A1", ("2", "2", "0", "2", "2", "2", "0", "2", "LP Convex")),
                 ("=IF(A1>0,A2,0)+A1", ("2", "1", "0", "0", "2", "1", "0", "0", "NSP")),
                 ("=A1*A2*A2+A2", ("2", "2", "0", "0", "2", "2", "0", "0", "NLP")))
        for objective, expected in cases:
            with self.subTest(objective):
                page = self.original_page(self.check_model(bounded(objective), DEEP))
                self.assertEqual(tuple(page.get(k) for k in ids), expected)

    def test_the_structure_report_names_the_cell_where_each_class_arose(self):
        # D1 = x + y is linear; D2 = D1*x makes x and y quadratic there; D3 = EXP(y) makes y smooth
        # there; the objective B1 = D2 + D3 adds nothing. Assumed linear, the report's objective row
        # names x with D2 and y with D3.
        cells, names = bounded("=D2+D3")
        cells[0][1].update({"D1": "=A1+A2", "D2": "=D1*A1", "D3": "=EXP(A2)"})
        report = [("solver_ver", "7"), ("solver_int", "1"), ("solver_mda", "3"), ("solver_dia", "4"),
                  ("solver_mod", "1"), ("solver_rdp", "1")]
        saved = os.path.join(self.folder.name, "checked.xlsx")
        self.check_model((cells, names), report, saved)
        ws = openpyxl.load_workbook(saved)["Structure Report 1"]
        rows = [[ws.cell(r, c).value for c in range(2, 13)] for r in range(15, 30) if ws.cell(r, 2).value == "$B$1"]
        self.assertEqual(len(rows), 1, [[ws.cell(r, c).value for c in range(1, 13)] for r in range(1, 30)])
        self.assertEqual(rows[0][5:9], ["$A$1", "Sheet1!$D$2", "$A$2", "Sheet1!$D$3"])

    def test_the_structure_report_shows_the_verdicts_of_the_dialog(self):
        # Assumed linear, checked for convexity, with the exceptions shown: the report's model type
        # is the dialog's, and its Convexity column calls every function convex in a model the
        # dialog calls convex, and some function non-convex, concave or unknown in a model it does
        # not (a convex function kept at least at a value counts as concave).
        report = [("solver_ver", "7"), ("solver_int", "1"), ("solver_mda", "3"), ("solver_dia", "4"),
                  ("solver_mod", "1"), ("solver_rdp", "1")]
        models = (("=EXP(A1)+A2^4+A1^2+A2^2", ("C1", "=A1^2+A2^2", 1, 1.5)),
                  ("=EXP(A1)+A2^4+A1*A2", ("C1", "=A1^2+A2^2", 1, 1.5)),
                  ("=EXP(A1)+A2^4+A1^2+A2^2", ("C1", "=A1^2+A2^2", 3, 0.5)))
        for objective, row in models:
            with self.subTest(f"{objective} {row}"):
                saved = os.path.join(self.folder.name, "checked.xlsx")
                out = self.check_model(bounded(objective, rows=[row]), report, saved)
                kind = self.original_page(out).get("1173")
                ws = openpyxl.load_workbook(saved)["Structure Report 1"]
                self.assertEqual(ws["A4"].value, f"Model Type: {kind} Assumption: LP")
                verdicts = [ws[f"M{r}"].value for r in range(15, 30) if ws[f"B{r}"].value not in (None, "Cell")]
                self.assertEqual(len(verdicts), 2, verdicts)
                doubtful = [v for v in verdicts if v in ("Non-Convex", "Concave", "Unknown")]
                if kind.endswith(" Convex"):
                    self.assertEqual(verdicts, ["Convex", "Convex"])
                else:
                    self.assertNotEqual(doubtful, [], f"{kind}: {verdicts}")


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    road.XLHOST, road.EXAMPLES, road.ADDIN = XLHOST, EXAMPLES, ADDIN
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
