#!/usr/bin/python3
"""Functions that compute arrays, solved by `xlhost solve` with GRG on the interpreter road (solver_int
1, solver_dia 5, the dialogs' road) and on the recalculation road (solver_int 2): one answer on both.
The variables Sheet1!B1:B3 start at 1, 2, 3 and are at most 10; the objective Sheet1!D1 is maximised.

- IF over an array inside SUMPRODUCT goes element by element: SUMPRODUCT(IF(B1:B3>0,1,0)) counts the
  three positive variables, so the objective 3 + B1 ends at 13.
- SUMPRODUCT takes references of any size, any number of them: Sheet2!A1:C1 hold the variables and
  nothing else is in use, so over the 17 whole columns A:Q one block gives their sum (30), two their
  squares (300) and three their cubes (3000).
- MMULT of a 30 x 30 block of ones by a column of 30 ones is a column of 30s: its SUM, 900, times
  B1 / 10 ends at 900. A blank cell in the block makes MMULT #VALUE!, as the spreadsheet computes it:
  the objective holds an error value on both roads (result 12) and the message names it.
- An array past the spreadsheet's limit (4,194,304 cells) is #NUM! at the objective's cell on both
  roads, and a variable holding TRUE is refused alike: neither message advises the other road, which
  fails the same way (the advice is left out wherever the sheet shows an error value in a model cell).

    test_array_rules_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book
from test_interpreter_road import RECALCULATION, with_options
from test_interpreter_workbooks_road import model_names, with_parts

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "5")]
ROADS = (("interpreter", INTERPRETER), ("recalculation", RECALCULATION))
ADVICE = "Edit your formulas, or use Excel Interpreter in the Solver Model dialog."
ERROR_AT_D1 = "Excel error value returned at cell $D$1."

# The variables read into Sheet2's only cells in use.
LINKED = {"A1": "=Sheet1!B1", "B1": "=Sheet1!B2", "C1": "=Sheet1!B3"}
ONES = {f"{col}{row}": 1 for row in range(1, 31)
        for col in [chr(ord("A") + k) for k in range(26)] + ["AA", "AB", "AC", "AD", "AF"]}


class ArrayRulesRoad(RoadCase):
    timeout = 900

    def setUp(self):
        super().setUp()
        self.register()

    def book(self, objective, sheet2, sheet1=None):
        cells = {"B1": 1, "B2": 2, "B3": 3, "D1": objective}
        cells.update(sheet1 or {})
        names = model_names("Sheet1!$D$1", "Sheet1!$B$1:$B$3", [("Sheet1!$B$1:$B$3", 1, 10)], eng=1, lin=0)
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Sheet1", cells), ("Sheet2", sheet2)], [(n, 0, v) for n, v in names])
        # A logical typed into a cell, which write_book writes as a number.
        logicals = [(f'<c r="{c}"><v>True</v></c>', f'<c r="{c}" t="b"><v>1</v></c>') for c, v in cells.items() if v is True]
        if logicals:
            with_parts(path, {}, {"xl/worksheets/sheet1.xml": logicals})
        return path

    def solve(self, book, options):
        """(result code, message lines, objective text) as `xlhost solve` prints them."""
        road = with_options(book, os.path.join(self.folder.name, "road.xlsx"), options)
        rc, out, err = self.run_xlhost("solve", road, "--quiet")
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        message = [lines[0].split("\t", 1)[1]]
        for line in lines[1:]:
            if "\t" in line:
                break
            message.append(line)
        objective = [line.split("\t")[2] for line in lines if line.startswith("Objective\tSheet1!$D$1\t")]
        return int(lines[0].split("\t")[0].split()[1]), message, objective[0] if objective else None, out

    def check_both_roads(self, objective, sheet2, expected, sheet1=None):
        for road, options in ROADS:
            with self.subTest(objective=objective, road=road):
                result, _, value, out = self.solve(self.book(objective, sheet2, sheet1), options)
                self.assertEqual(result, 0, out)
                self.assertAlmostEqual(float(value), expected, places=6, msg=out)

    def check_refused_alike(self, objective, sheet2, message, sheet1=None):
        for road, options in ROADS:
            with self.subTest(objective=objective, road=road, cells=sheet1):
                result, lines, _, out = self.solve(self.book(objective, sheet2, sheet1), options)
                self.assertEqual(result, 12, out)
                self.assertEqual(lines, [message], out)
                self.assertNotIn(ADVICE, out)

    def test_if_over_an_array_inside_sumproduct_goes_element_by_element(self):
        self.check_both_roads("=SUMPRODUCT(IF(B1:B3>0,1,0))+B1", {}, 13)

    def test_sumproduct_takes_any_number_of_blocks_past_sixteen_whole_columns(self):
        for blocks, expected in ((1, 30), (2, 300), (3, 3000)):
            self.check_both_roads("=SUMPRODUCT(" + ",".join(["Sheet2!A:Q"] * blocks) + ")", LINKED, expected)

    def test_mmult_of_a_filled_block_and_of_one_with_a_blank(self):
        formula = "=SUM(MMULT(Sheet2!A1:AD30,Sheet2!AF1:AF30))*B1/10"
        self.check_both_roads(formula, ONES, 900)
        with_blank = {cell: v for cell, v in ONES.items() if cell != "B2"}
        self.check_refused_alike(formula, with_blank, ERROR_AT_D1)

    def test_an_array_past_the_limit_is_an_error_value_at_the_objective(self):
        # Five whole columns.
        self.check_refused_alike("=SUMPRODUCT(Sheet2!A:E*1)", LINKED, ERROR_AT_D1)
        # One cell more than four whole columns: the sheet shows #NUM!, so neither road's message
        # advises the other.
        for road, options in ROADS:
            with self.subTest(road=road):
                result, lines, value, out = self.solve(self.book("=SUMPRODUCT(Sheet2!A1:E838861*1)", LINKED), options)
                self.assertEqual((result, value), (12, "#NUM!"), out)
                self.assertNotIn(ADVICE, out)
                if road == "recalculation":
                    self.assertEqual(lines, [ERROR_AT_D1], out)

    def test_a_variable_holding_true_is_refused_alike_without_advice(self):
        self.check_refused_alike("=SUM(B1:B3)", {}, "Type mismatch at cell $B$1.", {"B1": True})


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
