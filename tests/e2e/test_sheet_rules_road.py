#!/usr/bin/python3
"""The sheet settings a model is read by, on the road a user takes: a sheet's transition formula
evaluation (a text used as a number counts 0), set in the file or through the object model, kept
through a save, and solved on both evaluation roads (solver_int 1, the interpreter; solver_int 2,
the recalculation); and the model's "active sheet only" option (solver_iao), under which the
interpreter takes formulas on other sheets as the constants they show.

    test_sheet_rules_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest
import zipfile

from test_interpreter_road import INTERPRETER, RECALCULATION, ModelRoad
from xlhost_road import RoadCase

XLHOST = EXAMPLES = ADDIN = None

# max B1 = C1 + 2*A1 with C1 <= 5 (the variable, from 1) and the text 7 in A1: 5 where the text
# counts 0, 5 + 14 = 19 elsewhere.
TEXT_MODEL = (
    [("Sheet1", {"A1": "7", "C1": 1, "B1": "=C1+2*A1"})],
    [("solver_adj", "Sheet1!$C$1"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "1"), ("solver_eng", "2"),
     ("solver_lin", "1"), ("solver_neg", "1"), ("solver_num", "1"), ("solver_lhs1", "Sheet1!$C$1"),
     ("solver_rel1", "1"), ("solver_rhs1", "5")])

# The same with D1 = C1 + A1 <= 6: met at C1 = 5 where the text counts 0, never met elsewhere. The
# optimum's cells are the spreadsheet's either way; this row is where the interpreter's reading of
# the text decides the answer.
TEXT_ROW_MODEL = (
    [("Sheet1", dict(TEXT_MODEL[0][0][1], D1="=C1+A1"))],
    [(n, "2" if n == "solver_num" else v) for n, v in TEXT_MODEL[1]]
    + [("solver_lhs2", "Sheet1!$D$1"), ("solver_rel2", "1"), ("solver_rhs2", "6")])

# max B1 = A1 + Sheet2!A1 with 0 <= A1 <= 10, where Sheet2!A1 = -2*Sheet1!A1: the optimum is A1 = 0;
# with Sheet2's formula taken as the constant it shows (-2), A1 = 10.
OTHER_SHEET_MODEL = (
    [("Sheet1", {"A1": 1, "B1": "=A1+Sheet2!A1"}), ("Sheet2", {"A1": "=-2*Sheet1!A1"})],
    [("solver_adj", "Sheet1!$A$1"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "1"), ("solver_eng", "2"),
     ("solver_lin", "1"), ("solver_neg", "1"), ("solver_num", "1"), ("solver_lhs1", "Sheet1!$A$1"),
     ("solver_rel1", "1"), ("solver_rhs1", "10")])


def with_transition_evaluation(path):
    """The workbook file with transition formula evaluation in its first sheet's properties."""
    part = "xl/worksheets/sheet1.xml"
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    xml = parts[part].decode("utf-8")
    head = xml.index(">", xml.index("<worksheet")) + 1
    parts[part] = (xml[:head] + '<sheetPr transitionEvaluation="1"/>' + xml[head:]).encode("utf-8")
    with zipfile.ZipFile(path, "w") as z:
        for n, data in parts.items():
            z.writestr(n, data)
    return path


class SheetRulesRoad(ModelRoad):
    def solved_values(self, book, options):
        result, values, out = self.solve(book, options)
        self.assertEqual(result, 0, out)
        return values, out

    def run_lines(self, book, lines, *options):
        script = os.path.join(self.folder.name, "objects.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        rc, out, err = self.run_xlhost("run", book, script, *options)
        self.assertEqual(rc, 0, err)
        return out.splitlines()

    def assertOptimum(self, book, objective):
        for road in (RECALCULATION, INTERPRETER):
            with self.subTest(road=road[0][1]):
                values, out = self.solved_values(book, road)
                self.assertAlmostEqual(values["Sheet1!$C$1"], 5, places=6, msg=out)
                self.assertAlmostEqual(values["Sheet1!$B$1"], objective, places=6, msg=out)

    def test_transition_evaluation_in_the_file_on_both_roads(self):
        self.assertOptimum(self.written(TEXT_MODEL, "ordinary.xlsx"), 19)
        self.assertOptimum(with_transition_evaluation(self.written(TEXT_MODEL, "transition.xlsx")), 5)
        self.assertOptimum(with_transition_evaluation(self.written(TEXT_ROW_MODEL, "row.xlsx")), 5)
        ordinary = self.written(TEXT_ROW_MODEL, "ordinary_row.xlsx")
        for road in (RECALCULATION, INTERPRETER):
            with self.subTest(road=road[0][1]):
                result, _, out = self.solve(ordinary, road)
                self.assertEqual(result, 5, out)  # no feasible solution

    def test_transition_evaluation_set_through_the_object_model_is_saved(self):
        book = self.written(TEXT_MODEL)
        saved = os.path.join(self.folder.name, "saved.xlsx")
        out = self.run_lines(book, [
            "Print ActiveSheet.TransitionExpEval, Range(\"B1\").Value",
            "ActiveSheet.TransitionExpEval = True",
            "Print ActiveSheet.TransitionExpEval, Range(\"B1\").Value",
            "Print Worksheets(\"Sheet1\").TransitionExpEval",
        ], "--save", saved)
        self.assertEqual(out, ["False\t15", "True\t1", "True"])
        with zipfile.ZipFile(saved) as z:
            self.assertIn('transitionEvaluation="1"', z.read("xl/worksheets/sheet1.xml").decode("utf-8"))
        # Opened again, the sheet has it; the model solves by it on both roads.
        self.assertEqual(self.run_lines(saved, ["Print ActiveSheet.TransitionExpEval, Range(\"B1\").Value"]),
                         ["True\t1"])
        self.assertOptimum(saved, 5)
        # Switched off again and saved: the file no longer has it.
        again = os.path.join(self.folder.name, "again.xlsx")
        self.run_lines(saved, ["ActiveSheet.TransitionExpEval = False"], "--save", again)
        with zipfile.ZipFile(again) as z:
            self.assertNotIn("transitionEvaluation", z.read("xl/worksheets/sheet1.xml").decode("utf-8"))
        self.assertOptimum(again, 19)

    def test_active_sheet_only_takes_other_sheets_formulas_as_constants(self):
        book = self.written(OTHER_SHEET_MODEL)
        for options, optimum in ((INTERPRETER, 0), (INTERPRETER + [("solver_iao", "1")], 10),
                                 (RECALCULATION + [("solver_iao", "1")], 0)):
            with self.subTest(options=options):
                values, out = self.solved_values(book, options)
                self.assertAlmostEqual(values["Sheet1!$A$1"], optimum, places=6, msg=out)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
