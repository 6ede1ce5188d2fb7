#!/usr/bin/python3
"""The Solutions and Transformation reports on the road a user takes, with the test build of the
add-in (engine index 3, "Test Engine", library EngineTest.DLL): no built-in engine stores solutions
or hands over a table of texts, and no model build transforms a model yet, so the test engine does
the first two (hidden names enginetest_solutions and enginetest_table) and the test build supplies
the transformation lists of a model check (hidden name enginetest_transformation).

    test_solutions_report_road.py XLHOST EXAMPLES_FOLDER ENGINE_ADDIN_FOLDER
"""
import math
import os
import re
import shutil
import sys
import unittest

import openpyxl

from xlhost_road import RoadCase, write_book

EXAMPLES = None
ENGINE_ADDIN = None


class SolutionsReportRoad(RoadCase):
    def setUp(self):
        super().setUp()
        addin_folder = os.path.join(self.folder.name, "addin")
        os.mkdir(addin_folder)
        for name in ("Ambrel32.xll", "Ambrel.xla", "EngineTest.DLL", "EngineTest.xla.macros"):
            shutil.copy(os.path.join(ENGINE_ADDIN, name), os.path.join(addin_folder, name))
        book = openpyxl.Workbook()
        book.active.title = "Reports"
        book.active.cell(row=1, column=1, value="Answer")
        written = os.path.join(addin_folder, "EngineTest.xlsx")
        book.save(written)
        os.rename(written, os.path.join(addin_folder, "EngineTest.xla"))
        self.addin = os.path.join(addin_folder, "Ambrel32.xll")
        self.register()

    # Five variable cells; the objective weighs them 1 to 5.
    def model(self, extra):
        path = os.path.join(self.folder.name, "five.xlsx")
        write_book(path, [("Sheet1", {"A1": 0, "A2": 0, "A3": 0, "A4": 0, "A5": 0,
                                      "B1": "=A1+2*A2+3*A3+4*A4+5*A5"})],
                   [n for n in [("solver_adj", 0, "Sheet1!$A$1:$A$5"), ("solver_opt", 0, "Sheet1!$B$1"),
                                ("solver_typ", 0, "1"), ("solver_eng", 0, "4"), ("solver_num", 0, "0")]
                    if n[0] not in {e[0] for e in extra}] + extra)
        return path

    def solve_with_reports(self, book, positions):
        """Solved by the test engine, then the reports at those positions of the engine's list
        ("Answer", then "Solutions", which the add-in adds when solutions were stored)."""
        out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True",
                                                f"SolverFinish KeepFinal:=1, ReportArray:=Array({positions})"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        return openpyxl.load_workbook(saved)

    def objective_after_writing_back(self, values):
        """The objective the spreadsheet computes with the values in A1:A5 (written with openpyxl,
        recalculated by xlhost show)."""
        book = os.path.join(self.folder.name, "written-back.xlsx")
        wb = openpyxl.load_workbook(self.model([]))
        for k, v in enumerate(values, start=1):
            wb["Sheet1"][f"A{k}"] = v
        wb.save(book)
        rc, out, err = self.run_xlhost("show", book, "Sheet1!B1")
        self.assertEqual(rc, 0, err)
        return float(out.splitlines()[0].split("\t")[1])

    def test_twenty_stored_solutions_of_five_cells_fall_into_three_blocks_of_eight(self):
        wb = self.solve_with_reports(self.model([("enginetest_solutions", 0, "20")]), "2")
        ws = wb["Solutions Report 1"]
        self.assertTrue(ws["A1"].value.endswith(" Solutions Report"))
        self.assertEqual(ws["A5"].value, "Engine: Test Engine")
        self.assertEqual(ws["A6"].value, "Number of Solutions: 20")
        self.assertEqual(ws["A8"].value, "Solutions:")
        headings = {}
        for top, first in ((10, 1), (17, 9), (24, 17)):  # heading rows 9, 16, 23
            self.assertEqual([ws[f"B{r}"].value for r in range(top - 1, top + 5)],
                             ["Cell", "$A$1", "$A$2", "$A$3", "$A$4", "$A$5"])
            for c in range(8):
                k = first + c
                heading = ws.cell(row=top - 1, column=3 + c).value
                if k > 20:
                    self.assertIsNone(heading)
                    continue
                headings[k] = (heading, [ws.cell(row=top + v, column=3 + c).value for v in range(5)])
        self.assertEqual(sorted(headings), list(range(1, 21)))
        # Each point with its objective; written back, the point gives that objective again.
        for k in (1, 9, 20):
            heading, values = headings[k]
            shown = float(re.fullmatch(rf"Sol {k} \(Obj = (.*)\)", heading).group(1))
            self.assertTrue(math.isclose(shown, self.objective_after_writing_back(values), rel_tol=1e-5), heading)
        self.assertEqual(sorted(v[0] for _, v in headings.values()), list(range(1, 21)))

    def test_the_engines_table_lists_its_statistics_and_solutions_without_objectives(self):
        wb = self.solve_with_reports(self.model([("enginetest_table", 0, "3"), ("enginetest_solutions", 0, "2")]),
                                     "2")
        ws = wb["Solutions Report 1"]
        self.assertEqual(ws["A7"].value, "Statistics:")
        self.assertEqual([ws[c].value for c in ("B8", "B9", "B10", "C10", "B11", "C11")],
                         ['3 solution(s) found"', "11 iterations", "12 functions", "13 gradients", "14 jacobians",
                          "15 inversions"])
        self.assertEqual(ws["A13"].value, "Solutions:")
        self.assertEqual([ws.cell(row=14, column=c).value for c in range(2, 7)],
                         ["Cell", "Sol 1", "Sol 2", "Sol 3", None])
        # The names and values are the engine's texts (numbers where the texts are numbers).
        self.assertEqual([[ws.cell(row=r, column=c).value for c in range(2, 6)] for r in range(15, 20)],
                         [["x1", 1, 2, 3], ["x2", 1, 1, 1], ["x3", 1, 1, 1], ["x4", 1, 1, 1], ["x5", 1, 1, 1]])

    def test_check_model_writes_the_transformation_lists(self):
        book = self.model([("enginetest_transformation", 0, "1"), ("solver_eng", 0, "1"), ("solver_int", 0, "1"),
                           ("solver_mda", 0, "2"), ("solver_dia", 0, "3"), ("solver_rtr", 0, "1")])
        script = os.path.join(self.folder.name, "check.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "click Model", "tab Transformed", 'click "Check Model"',
                               "click Close", "click Close"]) + "\n")
        saved = os.path.join(self.folder.name, "checked.xlsx")
        rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
        self.assertEqual(rc, 0, err + out)
        ws = openpyxl.load_workbook(saved)["Transformation Report 1"]
        self.assertTrue(ws["A1"].value.endswith(" Transformation Report"))
        self.assertEqual([ws[f"A{r}"].value for r in range(4, 8)],
                         ["Number of Artificial Variables: 3", "Number of Original Variables: 2",
                          "Number of Artificial Constraints: 2", "Number of Original Constraints: 1"])
        table = [[ws.cell(row=r, column=c).value for c in range(2, 5)] for r in range(8, 17)]
        self.assertEqual(table, [
            ["Variables", None, None],
            ["Created", "Origin", "Type"],
            ["Sheet1!$B$1", "IF", "Binary"],
            ["Sheet1!$B$2", "ABS", "Continuous"],
            ["Sheet1!$B$3", "MAX", "Binary"],
            ["Constraints", None, None],
            ["Created", "Origin", "Type"],
            ["Sheet1!$B$1", "IF", "<= 0"],
            ["Sheet1!$B$3", "MAX", ">= 0"]])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, ENGINE_ADDIN = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
