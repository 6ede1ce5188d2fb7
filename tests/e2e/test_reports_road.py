"""Reports after a solve, on the road a user takes: Ambrel32.xll registered, a macro that solves and
asks for reports in its finish line run by `xlhost run` on a fresh copy of an example, the workbook
saved and read back with openpyxl (which also shows the saved file opens in another reader).

    test_reports_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import shutil
import sys
import unittest

import openpyxl

from ssconvert_reading import check_against, load_tsv
from xlhost_road import RoadCase, write_book

EXAMPLES = None
HERE = os.path.dirname(os.path.abspath(__file__))

# Runs whose report sheets Gnumeric read once (make_solve_reports_ssconvert.py): book, macro lines,
# report sheets; the rows and columns kept.
GNUMERIC_RUNS = [
    ("product-mix.xlsx", ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1, ReportArray:=Array(1, 2, 3)"],
     ["Answer Report 1", "Sensitivity Report 1", "Limits Report 1"]),
    ("product-mix.xlsx", ['SolverAdd CellRef:="$F$12", Relation:=3, FormulaText:="2000"', "SolverSolve UserFinish:=True",
                          'SolverFinish KeepFinal:=1, ReportDesc:=Array("Feasibility")'], ["Feasibility Report 1"]),
]
GNUMERIC_ROWS, GNUMERIC_COLUMNS = range(7, 46), 10


class ReportsRoad(RoadCase):
    def fresh_copy(self, book):
        return self.copy_book(os.path.join(EXAMPLES, book))

    def run_lines(self, book, lines):
        return self.run_macro(book, lines)

    def names_and_cells(self, book, area):
        rc, out, err = self.run_xlhost("show", book, area)
        self.assertEqual(rc, 0, err)
        return out

    @staticmethod
    def table(sheet, first_row, last_row, columns="ABCDEFG"):
        """The filled cells of the rows as {row: [values of the columns]}, empty rows left out."""
        rows = {}
        for r in range(first_row, last_row + 1):
            values = [sheet[f"{c}{r}"].value for c in columns]
            values = [round(v, 9) if isinstance(v, float) else v for v in values]
            if any(v not in (None, "") for v in values):
                rows[r] = values
        return rows

    def test_the_answer_report_of_the_product_mix(self):
        self.register()
        book = self.fresh_copy("product-mix.xlsx")
        out, err, saved = self.run_lines(book, ["SolverSolve UserFinish:=True",
                                                "SolverFinish KeepFinal:=1, ReportArray:=Array(1)"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"])
        wb = openpyxl.load_workbook(saved)
        # The report sheet is added before the model sheet, which stays active.
        self.assertEqual(wb.sheetnames, ["Answer Report 1", "Sheet1"])
        self.assertEqual(wb.active.title, "Sheet1")
        ws = wb["Answer Report 1"]
        self.assertTrue(ws["A1"].value.startswith("Microsoft Excel ") and ws["A1"].value.endswith(" Answer Report"))
        self.assertEqual(ws["A2"].value, "Worksheet: [product-mix.xlsx]Sheet1")
        self.assertTrue(ws["A3"].value.startswith("Report Created: "))
        self.assertEqual(ws["A4"].value,
                         "Result: Solver found a solution.  All constraints and optimality conditions are satisfied.")
        self.assertEqual(ws["A5"].value, "Engine: Standard LP/Quadratic")
        self.assertTrue(ws["A6"].value.startswith("Solution Time: "))
        self.assertEqual(ws["A7"].value.split(":")[0], "Iterations")
        # Target (value before the solve: every quantity 10, profit 800), variables, constraints.
        self.assertEqual(self.table(ws, 12, 40, "ABCDEFG"), {
            12: ["Target Cell (Max)", None, None, None, None, None, None],
            13: [None, "Cell", "Name", "Original Value", "Final Value", None, None],
            14: [None, "$F$12", "Profit Available", 800, 1425, None, None],
            17: ["Adjustable Cells", None, None, None, None, None, None],
            18: [None, "Cell", "Name", "Original Value", "Final Value", None, None],
            19: [None, "$B$4", "Quantity Tables", 10, 0, None, None],
            20: [None, "$C$4", "Quantity Chairs", 10, 15, None, None],
            21: [None, "$D$4", "Quantity Desks", 10, 30, None, None],
            23: ["Constraints", None, None, None, None, None, None],
            24: [None, "Cell", "Name", "Cell Value", "Formula", "Status", "Slack"],
            25: [None, "$E$8", "Wood (board feet) Used", 195, "$E$8<=$F$8", "Not Binding", 5],
            26: [None, "$E$9", "Labour (hours) Used", 120, "$E$9<=$F$9", "Binding", 0],
            27: [None, "$E$10", "Finishing (hours) Used", 60, "$E$10<=$F$10", "Binding", 0],
        })
        # The model sheet holds the kept solution and the names a solve without the report leaves.
        plain = self.fresh_copy("product-mix.xlsx").replace(".xlsx", "-plain.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), plain)
        _, _, plain_saved = self.run_lines(plain, ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1"])
        self.assertEqual(self.names_and_cells(saved, "Sheet1!A1:F12"), self.names_and_cells(plain_saved, "Sheet1!A1:F12"))

    def test_gnumeric_reads_the_reports_as_openpyxl_does(self):
        self.register()
        expected = load_tsv(os.path.join(HERE, "solve_reports_ssconvert.tsv"))
        for book, lines, sheets in GNUMERIC_RUNS:
            with self.subTest(sheets=sheets):
                _, _, saved = self.run_lines(self.fresh_copy(book), lines)
                check_against(self, openpyxl.load_workbook(saved),
                              {key: text for key, text in expected.items() if key[0] in sheets})

    def test_a_second_report_counts_up_and_a_restore_keeps_the_report_of_the_final_point(self):
        self.register()
        book = self.fresh_copy("knapsack.xlsx")
        before = self.names_and_cells(book, "Sheet1!D4:D9")
        out, err, saved = self.run_lines(book, [
            "SolverSolve UserFinish:=True",
            "SolverFinish KeepFinal:=2, ReportArray:=Array(1)",
            "SolverSolve UserFinish:=True",
            "SolverFinish KeepFinal:=2, ReportArray:=Array(1), OutlineReports:=True"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"] * 2)
        self.assertEqual(self.names_and_cells(saved, "Sheet1!D4:D9"), before)
        wb = openpyxl.load_workbook(saved)
        self.assertEqual(wb.sheetnames, ["Answer Report 1", "Answer Report 2", "Sheet1"])
        plain, outlined = wb["Answer Report 1"], wb["Answer Report 2"]
        final = [round(plain[f"E{r}"].value, 9) for r in range(19, 25)]
        self.assertEqual(final, [1, 1, 1, 1, 0, 0])
        # The binary constraint is listed cell by cell; with the outline each block has a title row
        # above its rows and an empty row after them.
        self.assertEqual(plain["E28"].value, "$B$11<=$B$12")
        self.assertEqual([plain[f"E{r}"].value for r in range(29, 35)], [f"$D${r}=binary" for r in range(4, 10)])
        self.assertEqual((plain["F29"].value, plain["G29"].value), ("Binding", 0))
        self.assertEqual(outlined["B19"].value, "$D$4:$D$9   ")
        self.assertEqual([outlined[f"B{r}"].value for r in range(20, 26)], [f"$D${r}" for r in range(4, 10)])
        self.assertIsNone(outlined["B26"].value)
        self.assertEqual(outlined["B30"].value, "$B$11<=$B$12   ")
        self.assertEqual(outlined["E31"].value, "$B$11<=$B$12")
        self.assertEqual(outlined["B33"].value, "$D$4:$D$9=binary   ")
        self.assertEqual(outlined["E34"].value, "$D$4=binary")

    def test_a_model_without_target_reads_none_and_starts_its_tables_a_row_higher(self):
        self.register()
        book = os.path.join(self.folder.name, "feasible.xlsx")
        write_book(book, [("Model", {"A2": '="Amount"', "B1": '="x"', "C1": '="y"', "B2": 0, "C2": 0,
                                     "A4": '="Sum"', "B4": "=B2+C2", "C4": 3})],
                   [("solver_adj", 0, "Model!$B$2:$C$2"), ("solver_num", 0, "1"), ("solver_lhs1", 0, "Model!$B$4"),
                    ("solver_rel1", 0, "3"), ("solver_rhs1", 0, "Model!$C$4"), ("solver_eng", 0, "2"),
                    ("solver_neg", 0, "1"), ("solver_typ", 0, "1")])
        out, err, saved = self.run_lines(book, ["SolverSolve UserFinish:=True",
                                                "SolverFinish KeepFinal:=1, ReportArray:=Array(1)"])
        self.assertEqual(out[1], "SolverFinish\t0", err)
        ws = openpyxl.load_workbook(saved)["Answer Report 1"]
        self.assertEqual((ws["A12"].value, ws["B13"].value), ("Target Cell (Max)", "None"))
        self.assertEqual((ws["A16"].value, ws["B17"].value, ws["B18"].value, ws["B19"].value),
                         ("Adjustable Cells", "Cell", "$B$2", "$C$2"))
        self.assertEqual((ws["C18"].value, ws["C19"].value), ("Amount x", "Amount y"))
        self.assertEqual((ws["B23"].value, ws["E23"].value, ws["F23"].value), ("$B$4", "$B$4>=$C$4", "Binding"))

    def test_a_solve_that_kept_no_report_data_writes_no_sheet(self):
        """With solver_rep 1 the solve keeps no values for reports: the writer says so and adds no sheet."""
        self.register()
        book = self.fresh_copy("product-mix.xlsx")
        out, err, saved = self.run_lines(book, ['SolverOptions BypassReports:=True', "SolverSolve UserFinish:=True",
                                                "SolverFinish KeepFinal:=1, ReportArray:=Array(1)"])
        wb = openpyxl.load_workbook(saved)
        self.assertEqual(wb.sheetnames, ["Sheet1"])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
