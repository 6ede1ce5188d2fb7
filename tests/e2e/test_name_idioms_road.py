#!/usr/bin/python3
"""The reference forms a user writes in a model's formulas, each solved by xlhost on the interpreter
road the dialogs choose (solver_int 1, solver_dia 5) and on the recalculation road: defined names
over data, of a sheet and of the workbook, on another sheet, over a constant and over a formula, as
arguments of array functions, as a constraint's right side and as the variable block; quoted sheet
names; INDIRECT and OFFSET over data; the intersection operator; array constants.

    test_name_idioms_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book
import test_interpreter_road as road
from test_interpreter_road import RECALCULATION

# The road the Solver Parameters dialog and SolverReset write.
INTERPRETER = [("solver_int", "1"), ("solver_dia", "5")]

# Every model is the same small LP written in another idiom: max 3 x + 5 y with x + y <= 6, x <= 4,
# y <= 3 and x, y >= 0 (x in B1, y in B2, the objective in C1, x + y in C2). By hand: y is worth more,
# so y = 3, and x takes the rest of the 6, x = 3: 3 * 3 + 5 * 3 = 24. The coefficients read the wrong
# way round (5 x + 3 y) would give x = 4, y = 2 and 26; a coefficient read as 0 or 1 less still.
OPTIMUM = 24
BASE = {"B1": 1, "B2": 1, "C2": "=B1+B2"}
DATA = {"A1": 3, "A2": 5}  # the coefficients as a column of data


def model(variables="Sheet1!$B$1:$B$2", rhs="6", rhs2="4"):
    return [("solver_adj", variables), ("solver_opt", "Sheet1!$C$1"), ("solver_typ", "1"), ("solver_eng", "2"),
            ("solver_lin", "1"), ("solver_neg", "1"), ("solver_num", "3"),
            ("solver_lhs1", "Sheet1!$C$2"), ("solver_rel1", "1"), ("solver_rhs1", rhs),
            ("solver_lhs2", "Sheet1!$B$1"), ("solver_rel2", "1"), ("solver_rhs2", rhs2),
            ("solver_lhs3", "Sheet1!$B$2"), ("solver_rel3", "1"), ("solver_rhs3", "3")]


def case(objective, cells=None, sheets=(), workbook_names=(), sheet_names=(), **model_options):
    """One model: the objective's formula in C1, Sheet1's other cells, further sheets [(name, cells)],
    workbook names [(name, refersTo)], sheet names [(name, sheetIndex, refersTo)], model options."""
    sheet1 = dict(BASE, **(DATA if cells is None else cells))
    sheet1["C1"] = objective
    return [("Sheet1", sheet1)] + list(sheets), list(workbook_names), list(sheet_names), model(**model_options)


W = [("W", "Sheet1!$A$1:$A$2")]  # a name over the column of data
R = [("Coef", "Sheet1!$D$1:$E$1")]  # a name over a row of data
ROW = dict(DATA, D1=3, E1=5)

CASES = {
    "name over data in SUMPRODUCT": case("=SUMPRODUCT(W,B1:B2)", workbook_names=W),
    "name over data in a product SUMPRODUCT sums": case("=SUMPRODUCT(W*B1:B2)", workbook_names=W),
    "name over data in INDEX": case("=INDEX(W,1)*B1+INDEX(W,2,1)*B2", workbook_names=W),
    "name over a row in TRANSPOSE": case("=SUMPRODUCT(TRANSPOSE(Coef),B1:B2)", ROW, workbook_names=R),
    "name over a row in MMULT": case("=MMULT(Coef,B1:B2)", ROW, workbook_names=R),
    "TRANSPOSE of a name in MMULT": case("=MMULT(TRANSPOSE(W),B1:B2)", workbook_names=W),
    "name over data in MATCH": case("=INDEX(W,MATCH(3,W,0))*B1+INDEX(W,MATCH(5,W,0))*B2", workbook_names=W),
    # The table a, 3; b, 5 looked up by its keys.
    "name over a table in VLOOKUP": case('=VLOOKUP("a",T,2,FALSE)*B1+VLOOKUP("b",T,2,FALSE)*B2',
                                         {"D1": "a", "E1": 3, "D2": "b", "E2": 5},
                                         workbook_names=[("T", "Sheet1!$D$1:$E$2")]),
    # The sheet's own W (3, 5) wins over the workbook's (1, 1), which would give 6.
    "sheet-scope name": case("=SUMPRODUCT(W,B1:B2)", dict(DATA, A3=1, A4=1),
                             workbook_names=[("W", "Sheet1!$A$3:$A$4")],
                             sheet_names=[("W", 0, "Sheet1!$A$1:$A$2")]),
    # A sheet's name over another sheet's data.
    "name over another sheet": case("=SUMPRODUCT(W,B1:B2)", {}, sheets=[("Data", dict(DATA))],
                                    sheet_names=[("W", 0, "Data!$A$1:$A$2")]),
    # A formula on another sheet reading the workbook's name: Data!B1 holds 5 through W.
    "name read from another sheet's formula": case("=3*B1+Data!B1*B2", {},
                                                   sheets=[("Data", dict(DATA, B1="=INDEX(W,2)"))],
                                                   workbook_names=[("W", "Data!$A$1:$A$2")]),
    # Another sheet's own name, read through that sheet's prefix.
    "another sheet's name": case("=SUMPRODUCT(Data!W,B1:B2)", {}, sheets=[("Data", dict(DATA))],
                                 sheet_names=[("W", 1, "Data!$A$1:$A$2")]),
    "name over an array constant": case("=SUMPRODUCT(Coefs,B1:B2)", {}, workbook_names=[("Coefs", "{3;5}")]),
    "name over a constant": case("=3*B1+Rate*B2", {}, workbook_names=[("Rate", "5")]),
    # NetProfit is the row of differences (10 - 7, 9 - 4) = (3, 5).
    "name over an expression of ranges": case(
        "=SUMPRODUCT(NetProfit,TRANSPOSE(B1:B2))", {"E1": 10, "F1": 9, "E2": 7, "F2": 4},
        workbook_names=[("NetProfit", "Sheet1!$E$1:$F$1-Sheet1!$E$2:$F$2")]),
    "name over a formula of a cell": case("=Twice*B1+5*B2", {"A1": 1.5},
                                          workbook_names=[("Twice", "Sheet1!$A$1*2")]),
    "name over a formula of the variables": case("=Obj", workbook_names=[("Obj", "3*Sheet1!$B$1+5*Sheet1!$B$2")]),
    # Profit is the column of products (3 x, 5 y), summed.
    "name over an array of the variables": case("=SUM(Profit)",
                                                workbook_names=[("Profit", "Sheet1!$A$1:$A$2*Sheet1!$B$1:$B$2")]),
    "name as a constraint's right side": case("=3*B1+5*B2", {"F1": 6}, workbook_names=[("Cap", "Sheet1!$F$1")],
                                              rhs="Cap"),
    "name over a constant as a right side": case("=3*B1+5*B2", {}, workbook_names=[("Cap", "6")], rhs="Cap"),
    # x <= y + 1 in place of x <= 4: still x = y = 3; the name read as its start value (2) would give 21.
    "name over the variables as a right side": case("=3*B1+5*B2", {}, workbook_names=[("Lim", "Sheet1!$B$2+1")],
                                                    rhs2="Lim"),
    "name as the variable block": case("=SUMPRODUCT(A1:A2,Vars)", workbook_names=[("Vars", "Sheet1!$B$1:$B$2")],
                                       variables="Vars"),
    "quoted sheet names": case("='My Sheet'!A1*B1+'O''Brien'!A1*B2", {},
                               sheets=[("My Sheet", {"A1": 3}), ("O'Brien", {"A1": 5})]),
    "quoted sheet name in a name": case("=SUMPRODUCT(W,B1:B2)", {}, sheets=[("O'Brien data", dict(DATA))],
                                        workbook_names=[("W", "'O''Brien data'!$A$1:$A$2")]),
    "INDIRECT over data": case('=INDIRECT("A1")*B1+SUMPRODUCT(INDIRECT("Sheet1!A2:A2"),B2)'),
    "INDIRECT of a name": case('=SUMPRODUCT(INDIRECT("W"),B1:B2)', workbook_names=W),
    "OFFSET over data": case("=SUMPRODUCT(OFFSET(A1,0,0,2,1),B1:B2)"),
    "OFFSET from a name": case("=OFFSET(W,0,0,1,1)*B1+SUMPRODUCT(OFFSET(W,1,0,1,1),B2)", workbook_names=W),
    # D1:E2 holds 3, 9 / 7, 5: row 1 meets column D in D1 (3), row 2 meets column E in E2 (5).
    "intersection operator": case("=(D1:E1 D1:D2)*B1+(D2:E2 E1:E2)*B2", {"D1": 3, "E1": 9, "D2": 7, "E2": 5}),
    "intersection of names": case("=(First D1:D2)*B1+(Second E1:E2)*B2", {"D1": 3, "E1": 9, "D2": 7, "E2": 5},
                                  workbook_names=[("First", "Sheet1!$D$1:$E$1"), ("Second", "Sheet1!$D$2:$E$2")]),
    "array constant": case("=SUMPRODUCT({3;5},B1:B2)", {}),
    "array constant in MMULT": case("=MMULT({3,5},B1:B2)", {}),
}


class NameIdiomsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, sheets, workbook_names, sheet_names, names, name="model.xlsx"):
        path = os.path.join(self.folder.name, name)
        write_book(path, sheets, [(n, 0, v) for n, v in names] + sheet_names, workbook_names)
        return path

    solve = road.InterpreterRoad.solve

    def test_each_idiom_reaches_the_optimum_on_both_roads(self):
        for title, (sheets, workbook_names, sheet_names, names) in CASES.items():
            with self.subTest(title):
                book = self.book(sheets, workbook_names, sheet_names, names)
                for options in (INTERPRETER, RECALCULATION):
                    result, values, out = self.solve(book, options)
                    self.assertEqual(result, 0, out)
                    self.assertAlmostEqual(values["Sheet1!$C$1"], OPTIMUM, places=6, msg=out)
                    self.assertAlmostEqual(values["Sheet1!$B$1"], 3, places=6, msg=out)
                    self.assertAlmostEqual(values["Sheet1!$B$2"], 3, places=6, msg=out)

    def test_the_spreadsheet_computes_a_name_over_an_expression_as_an_array(self):
        # NetProfit = (10, 9) - (7, 4) = (3, 5) against B1:B2 = (1, 1) transposed: 8.
        sheets, workbook_names, sheet_names, names = CASES["name over an expression of ranges"]
        book = self.book(sheets, workbook_names, sheet_names, names)
        for formula, value in (("SUMPRODUCT(NetProfit,TRANSPOSE(B1:B2))", "8"), ("SUM(NetProfit)", "8"),
                               ("INDEX(NetProfit,1,2)", "5"), ("SUMPRODUCT(NetProfit)", "8")):
            with self.subTest(formula):
                rc, out, err = self.run_xlhost("eval", book, formula)
                self.assertEqual((rc, out.strip()), (0, value), err)
        # The objective's cell as the workbook shows it.
        rc, out, err = self.run_xlhost("show", book, "Sheet1!C1")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines()[0], "Sheet1!C1\t8\t=SUMPRODUCT(NetProfit,TRANSPOSE(B1:B2))")

    def test_a_name_over_several_areas_is_refused_by_the_interpreter(self):
        # U names A1 and A2 apart: a reference of two areas, which the interpreter does not read
        # inside a formula. The run stops naming the cell and leaves the variables as they were.
        sheets, workbook_names, sheet_names, names = case("=3*B1+5*B2+0*SUM(U)",
                                                          workbook_names=[("U", "Sheet1!$A$1,Sheet1!$A$2")])
        book = self.book(sheets, workbook_names, sheet_names, names)
        result, values, out = self.solve(book, INTERPRETER)
        self.assertEqual(result, 12, out)
        self.assertIn("Multi-area not supported", out)
        self.assertIn("at cell $C$1", out)
        self.assertEqual((values["Sheet1!$B$1"], values["Sheet1!$B$2"]), (1, 1), out)
        # The spreadsheet itself reads it area by area.
        result, values, out = self.solve(book, RECALCULATION)
        self.assertEqual(result, 0, out)
        self.assertAlmostEqual(values["Sheet1!$C$1"], OPTIMUM, places=6, msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
