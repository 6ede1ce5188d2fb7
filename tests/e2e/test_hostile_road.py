#!/usr/bin/python3
"""Small hostile input through xlhost, as a user would hand it over: a formula nested 10,000 deep
or one that does not parse, arguments that used to loop for ages, a workbook whose one value sits
in the last cell of the sheet, a model whose variable cells are the whole sheet, and one whose
objective is in a circular reference. Each gets a clear answer at once and nothing crashes (the
sanitizers check every run). The workbooks are the product-mix example with one part changed.

    test_hostile_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest
import zipfile

from xlhost_road import RoadCase

XLHOST = EXAMPLES = ADDIN = None

TOO_LARGE = "The problem is too large for Solver to handle."
MODEL_ERROR = "Error in model.  Please verify that all cells and constraints are valid."


def variant(folder, name, part, old, new):
    """product-mix.xlsx with `old` replaced by `new` in one part, saved as `name` in `folder`."""
    source = os.path.join(EXAMPLES, "product-mix.xlsx")
    target = os.path.join(folder, name)
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == part:
                text = data.decode("utf-8")
                assert old in text, (part, old)
                data = text.replace(old, new, 1).encode("utf-8")
            dst.writestr(item, data)
    return target


class HostileRoad(RoadCase):
    timeout = 600

    def book(self):
        return os.path.join(EXAMPLES, "product-mix.xlsx")

    def test_formulas_that_do_not_parse_are_usage_errors(self):
        cases = [
            ("=" + "(" * 4000 + "1" + ")" * 4000, "64 levels"),
            ("=" + "(" * 10000 + "1" + ")" * 10000, "8192 characters"),
            ("=SUM(", "SUM"),
            ("=1+", "operand"),
            ("=1" + "+1" * 4096, "8192 characters"),
        ]
        for formula, reason in cases:
            with self.subTest(formula=formula[:20]):
                rc, out, err = self.run_xlhost("eval", self.book(), formula)
                self.assertEqual(rc, 2, out)
                self.assertEqual(out, "")
                self.assertIn("does not parse", err)
                self.assertIn(reason, err)
        rc, out, err = self.run_xlhost("eval", self.book(), "=" + "(" * 64 + "2" + ")" * 64)
        self.assertEqual((rc, out.strip()), (0, "2"), err)

    def test_arguments_that_used_to_loop_answer_at_once(self):
        cases = [
            ("=COMBIN(1E17,5E16)", "#NUM!"),
            ("=COMBIN(1E10,5E9)", "#NUM!"),
            ("=COMBIN(49,6)", "13983816"),
            ('=LEN(SUBSTITUTE(REPT("a",30000),"a",REPT("b",30000)))', "#VALUE!"),
        ]
        for formula, expected in cases:
            with self.subTest(formula=formula):
                rc, out, err = self.run_xlhost("eval", self.book(), formula)
                self.assertEqual(rc, 0, err)
                self.assertEqual(out.strip(), expected)

    def test_a_value_in_the_last_cell_shows_with_the_others(self):
        book = variant(self.folder.name, "last-cell.xlsx", "xl/worksheets/sheet1.xml", "</sheetData>",
                       '<row r="1048576"><c r="XFD1048576" t="n"><v>5</v></c></row></sheetData>')
        rc, out, err = self.run_xlhost("show", self.book())
        self.assertEqual(rc, 0, err)
        example = out.split("\n\n")[0].splitlines()
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        cells = out.split("\n\n")[0].splitlines()
        self.assertEqual(cells, example + ["Sheet1!XFD1048576\t5\t"])
        rc, out, err = self.run_xlhost("show", book, "A1:XFD1048576")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.split("\n\n")[0].splitlines(), cells)
        rc, out, err = self.run_xlhost("show", book, "XFD1048575:XFD1048576")
        self.assertEqual(rc, 0, err)
        self.assertEqual([line.split("\t")[:2] for line in out.split("\n\n")[0].splitlines()],
                         [["Sheet1!XFD1048575", ""], ["Sheet1!XFD1048576", "5"]])

    def test_variable_cells_over_the_whole_sheet_are_too_large_at_once(self):
        self.register()
        book = variant(self.folder.name, "whole-sheet.xlsx", "xl/workbook.xml",
                       'hidden="1">Sheet1!$B$4:$D$4<', 'hidden="1">Sheet1!$A$1:$XFD$1048576<')
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        lines = [line.split("\t") for line in out.splitlines()]
        self.assertEqual(lines[0], ["Result 8", TOO_LARGE])
        variables = [line for line in lines if line[0] == "Variable"]
        self.assertEqual(len(variables), 1001)
        self.assertEqual(variables[0][:2], ["Variable", "Sheet1!$A$1"])
        self.assertEqual(variables[-1], ["Variable", "...", str(16384 * 1048576 - 1000) + " more cells"])

    def test_an_objective_in_a_circular_reference_is_an_error_in_the_model(self):
        self.register()
        book = variant(self.folder.name, "circular.xlsx", "xl/worksheets/sheet1.xml", "<f>E5</f>",
                       "<f>F12+E5</f>")
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        lines = [line.split("\t") for line in out.splitlines()]
        self.assertEqual(lines[0], ["Result 13", MODEL_ERROR])
        self.assertEqual([line[-1] for line in lines[2:]], ["10", "10", "10"])  # the cells as they were


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main(verbosity=2)
