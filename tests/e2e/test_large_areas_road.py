#!/usr/bin/python3
"""Areas far larger than the cells in use, as a user writes them, solved by `xlhost solve` on the
interpreter road (solver_int 1, solver_dia 5, the dialogs' road) and on the recalculation road
(solver_int 2), by the simplex and the GRG engine; each optimum checked against the value computed
by hand. The model: B1:B3 of Sheet1 from 1, each at most 10, feed Sheet2!A1:C1 (=Sheet1!B1,
=Sheet1!B2, =Sheet1!B3), which hold the only cells in use on Sheet2; the objective in D1 is
maximised.

    test_large_areas_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from openpyxl.utils import get_column_letter

from xlhost_road import RoadCase, write_book
from test_interpreter_road import RECALCULATION, with_options
import test_interpreter_road as road
from test_interpreter_workbooks_road import model_names
from test_sheet_costs_road import run_measured
from test_formula_reading_road import model_book
from test_hostile_road import xlhost_built_with_address_sanitizer

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "5")]
ENGINES = {"simplex": dict(eng=2, lin=1), "GRG": dict(eng=1, lin=2)}
FEEDS = {"A1": "=Sheet1!B1", "B1": "=Sheet1!B2", "C1": "=Sheet1!B3"}

# (what, objective, cells of Sheet2 besides A1:C1, optimum by hand).
CASES = [
    # 1.8 million cells, three of them in use: B1 + B2 + B3, 30.
    ("a sum over 1.8 million cells", "=SUM(Sheet2!A1:C600000)", {}, 30),
    # Column A of Sheet2 holds B1 and 5 at A1000000: B1 + 5 + B2 + B3, 35.
    ("a whole column in use to row 1,000,000", "=SUM(Sheet2!A:A)+B2+B3", {"A1000000": 5}, 35),
    # 4,194,300 cells times 1, under the spreadsheet's array limit of 4,194,304: 30.
    ("an array of 4.2 million cells", "=SUMPRODUCT(Sheet2!A1:E838860*1)", {}, 30),
    # A blank cell counts as 0 in the sum and 1,799,997 times in COUNTBLANK: 30 + 1,799,997 / 1E6.
    ("the counted blank rest", "=SUM(Sheet2!A1:C600000)+COUNTBLANK(Sheet2!A1:C600000)/1000000", {}, 31.799997),
]


class LargeAreasRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, sheets, names):
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, sheets, [(n, 0, v) for n, v in names])
        return path

    solve = road.InterpreterRoad.solve

    def solve_measured(self, book):
        """Solves the book to Result 0: the cells' values, processor seconds and peak KiB."""
        rc, out, err, seconds, peak = run_measured(
            [self.xlhost, "solve", book, "--quiet", "--registry", self.registry], self.timeout)
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertEqual(result, 0, out)
        return values, seconds, peak

    def assertOptimum(self, book, expected, places=6):
        """Both roads reach the optimum computed by hand; the values of every cell alike."""
        results = {}
        for name, options in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
            result, values, out = self.solve(book, options)
            self.assertEqual(result, 0, f"{name}: {out}")
            self.assertAlmostEqual(values["Sheet1!$D$1"], expected, places=places, msg=f"{name}: {out}")
            results[name] = values
        for key, value in results["recalculation"].items():
            self.assertAlmostEqual(results["interpreter"][key], value, places=places, msg=key)
        return results["interpreter"]

    def test_areas_past_the_cells_in_use_answer_as_the_spreadsheet_does(self):
        for what, objective, more, expected in CASES:
            for engine, settings in ENGINES.items():
                with self.subTest(what, engine=engine):
                    cells = {"B1": 1, "B2": 1, "B3": 1, "D1": objective}
                    names = model_names("Sheet1!$D$1", "Sheet1!$B$1:$B$3", [("Sheet1!$B$1:$B$3", 1, 10)], **settings)
                    book = self.book([("Sheet1", cells), ("Sheet2", dict(FEEDS, **more))], names)
                    values = self.assertOptimum(book, expected)
                    for cell in ("B1", "B2", "B3"):
                        self.assertAlmostEqual(values[f"Sheet1!${cell[0]}${cell[1]}"], 10, places=6)

    def test_variable_cells_inside_a_large_area_and_past_the_cells_in_use(self):
        # Variables B1:B3 and B150000, blank and far below every cell in use, inside B1:B200000;
        # C1:C3 hold 1, 2, 3. D1 = SUM(B1:B200000) + SUMPRODUCT(B1:B200000, C1:C200000)
        # - 0.5 B150000 is 2 B1 + 3 B2 + 4 B3 + 0.5 B150000: all at 10, 95. Without B150000 among
        # the area's cells its coefficient would be -0.5: B150000 at 0, 90.
        cells = {"B1": 1, "B2": 1, "B3": 1, "C1": 1, "C2": 2, "C3": 3,
                 "D1": "=SUM(B1:B200000)+SUMPRODUCT(B1:B200000,C1:C200000)-0.5*B150000"}
        for engine, settings in ENGINES.items():
            with self.subTest(engine=engine):
                names = model_names("Sheet1!$D$1", "Sheet1!$B$1:$B$3,Sheet1!$B$150000",
                                    [("Sheet1!$B$1:$B$3", 1, 10), ("Sheet1!$B$150000", 1, 10)], **settings)
                values = self.assertOptimum(self.book([("Sheet1", cells)], names), 95)
                self.assertAlmostEqual(values["Sheet1!$B$150000"], 10, places=6)

    def test_cells_in_use_past_the_array_limit_are_refused_at_once_on_the_interpreter_road(self):
        # A value at XFD1048576 puts the whole sheet in use: SUM(Sheet2!A1:XFD1048576) is B1 + B2
        # + B3 + 5, 35, on the recalculation road; the interpreter holds the cells up to the last in
        # use and refuses more than an array may hold, at once, naming the area's first cell and
        # advising the road that reads it.
        cells = {"B1": 1, "B2": 1, "B3": 1, "D1": "=SUM(Sheet2!A1:XFD1048576)"}
        names = model_names("Sheet1!$D$1", "Sheet1!$B$1:$B$3", [("Sheet1!$B$1:$B$3", 1, 10)], **ENGINES["GRG"])
        book = self.book([("Sheet1", cells), ("Sheet2", dict(FEEDS, XFD1048576=5))], names)
        result, values, out = self.solve(book, RECALCULATION)
        self.assertEqual(result, 0, out)
        self.assertAlmostEqual(values["Sheet1!$D$1"], 35, places=6)
        result, values, out = self.solve(book, INTERPRETER)
        self.assertEqual(result, 12, out)
        self.assertIn("Range failure at cell Sheet2!$A$1.", out)
        self.assertIn("use Excel Interpreter", out)

    def test_rows_naming_distinct_whole_column_areas_cost_the_cells_in_use(self):
        # Row k of n holds SUM(Sheet2!<k>:<k+3>)+B1, four whole columns from the k-th; Sheet2 holds
        # A1 = B1 and a 1 at row 1,000,000 of each column. Rows are at most 100: row 1 is 2 B1 + 4,
        # the others B1 + 4, so B1 is at most 48. The objective B1 + COUNTBLANK(Sheet2!A:D)/1E6
        # counts the 4,194,299 blank cells of A:D: 48 + 4.194299. Each row's area is held once, its
        # blank rows shared: memory and time follow the cells in use, not the rows named (before,
        # ten rows took 3.6 GB and twenty seconds on the interpreter road, thirty ran out of memory;
        # then 91 and 244 MiB, 8 bytes for each of an area's 1,048,576 rows).
        for n in (10, 30):
            cells = {"B1": 1, "E1": "=B1+COUNTBLANK(Sheet2!A:D)/1000000"}
            more = {"A1": "=Sheet1!B1"}
            for k in range(1, n + 1):
                cells[f"D{k}"] = f"=SUM(Sheet2!{get_column_letter(k)}:{get_column_letter(k + 3)})+B1"
            for c in range(1, n + 4):
                more[f"{get_column_letter(c)}1000000"] = 1
            constraints = [("Sheet1!$B$1", 1, 1000)] + [(f"Sheet1!$D${k}", 1, 100) for k in range(1, n + 1)]
            names = model_names("Sheet1!$E$1", "Sheet1!$B$1", constraints, **ENGINES["simplex"])
            book = self.book([("Sheet1", cells), ("Sheet2", more)], names)
            peaks = {}
            for name, options in (("recalculation", RECALCULATION), ("interpreter", INTERPRETER)):
                with self.subTest(rows=n, road=name):
                    solved = with_options(book, os.path.join(self.folder.name, f"{name}.xlsx"), options)
                    values, seconds, peak = self.solve_measured(solved)
                    self.assertAlmostEqual(values["Sheet1!$B$1"], 48, places=6)
                    self.assertAlmostEqual(values["Sheet1!$E$1"], 52.194299, places=6)
                    # A generous bound for a shared machine and the sanitizers.
                    self.assertLess(seconds, 60, name)
                    peaks[name] = peak
            if len(peaks) == 2:
                # Memory in proportion to the cells in use: the interpreter road's peak within 24 MiB
                # of the recalculation road's (measured: 52 MiB on both, ten rows or thirty; 63-71
                # MiB under the sanitizers), where 8 bytes a row of each area would add 80 MiB for
                # ten rows and 240 MiB for thirty.
                with self.subTest(rows=n):
                    self.assertLess(peaks["interpreter"], peaks["recalculation"] + (24 << 10), peaks)  # KiB

    def test_transposed_whole_columns_in_use_to_their_last_row(self):
        # {=SUM(TRANSPOSE(Sheet2!A:D))}: Sheet2 holds B1 (=Sheet1!B1) at A1, 2 at A1048576 and 3 at
        # B5, so A:D are in use to their last row and the transposed array is 4 rows of 1,048,576
        # columns, at the array limit (the spreadsheet holds arrays wider than a sheet). B1 at 10:
        # 10 + 2 + 3, 15, on both roads. The interpreter road held three copies of that array at
        # once (1.2 GB), the recalculation road two (0.4 GB).
        sheets = [("Sheet1", {"B1": 1, "D1": "=SUM(TRANSPOSE(Sheet2!A:D))"}),
                  ("Sheet2", {"A1": "=Sheet1!B1", "A1048576": 2, "B5": 3})]
        # KiB: 768 MiB, and under AddressSanitizer the freed memory it holds back to catch late
        # uses (256 MiB by default) on top.
        bound = (768 + (256 if xlhost_built_with_address_sanitizer(self.xlhost) else 0)) << 10
        for name, options in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
            with self.subTest(road=name):
                book = os.path.join(self.folder.name, f"transposed-{name}.xlsx")
                model_book(book, sheets, "$B$1", "$D$1", "1", [("$B$1", "1", "10")], "1", options, array="D1")
                values, seconds, peak = self.solve_measured(book)
                self.assertAlmostEqual(values["Sheet1!$D$1"], 15, places=6)
                # Generous bounds for a shared machine: one array of four million elements at a time.
                self.assertLess(seconds, 240, name)
                self.assertLess(peak, bound, name)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
