#!/usr/bin/python3
"""Formulas the interpreter once computed otherwise than the spreadsheet, solved through xlhost on
the interpreter road (solver_int 1) and on the recalculation road (solver_int 2): both reach the
optimum worked out by hand from the spreadsheet's documented values. Each formula stands in a cell
that depends on the decision variable A1 (0 <= A1 <= 10), so the interpreter computes it rather
than reading the cell's value.

    test_interpreter_values_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import subprocess
import sys
import unittest

from test_interpreter_road import INTERPRETER, RECALCULATION, with_options
from xlhost_road import RoadCase, write_book

XLHOST = EXAMPLES = ADDIN = None

# Constants beside the formulas: texts E1:E3, a number and a Boolean F1:F2, numbers G1:G3 and
# H1:H3, a 2 x 2 block H5:I6, B5:B8 and C5:C8 for SUMPRODUCT, and the text 2020-01-02 in J1.
CONSTANTS = {"E1": "bx", "E2": "ax", "E3": "*", "F1": 1, "F2": "=TRUE", "G1": 1, "G2": 2, "G3": 3,
             "H1": 10, "H2": 20, "H3": 30, "H5": 1, "I5": 2, "H6": 3, "I6": 4,
             "B5": 0, "B6": 2, "B7": 3, "B8": 1, "C5": 1, "C6": 2, "C7": 3, "C8": 4, "J1": "2020-01-02",
             "D1": 1, "D2": -1, "D3": 2, "D4": 3}

# (what is tested, objective formula, constraint formula on A1 or None, constraint's right side,
# linear, optimum of the objective worked out by hand).
CASES = [
    ("array constants inside SUM", '=SUM({1,2}*A1)+SUM({"1",2})*A1', None, None, True, 50),
    ("comparisons typed as SUM arguments", "=A1*SUM(D1>0,D2>0,D3>0,D4>0)", None, None, True, 30),
    ("a number text and a Boolean typed as arguments", '=SUM("5",TRUE,1)*A1+PRODUCT("2",TRUE)*A1+SUMSQ("3")*A1',
     None, None, True, 180),
    # The comparison is of a constant: one of the variable is a step of the model, which the
    # interpreter's structure refuses for the simplex engine.
    ("a comparison after INDEX", "=A1*SUM(INDEX(G1:G3,2),G1>-1)", None, None, True, 30),
    ("a double negation", "=A1", "=SUMPRODUCT(--(B5:B8>1),C5:C8)*A1", 12, True, 2.4),
    ("literals .5 and 5%%", "=A1*.5+A1*5%%*1000", None, None, True, 10),
    ("date and time texts",
     '=A1*(TIMEVALUE("12:00")+YEAR("2020-03-15")-2020+EDATE("2020-01-31",1)-43890+J1-43832'
     '+DATEVALUE("2020-01-15")-43845+ROUND(LN("2020-01-15")-LN(43845),9)+VALUE("6:00"))-"12:00"',
     None, None, True, 7),
    ("lookups",
     '=A1*(MATCH("a*",E1:E3,0)+MATCH("~*",E1:E3,0)+VLOOKUP("?x",E1:G3,3,FALSE)+MATCH(TRUE,F1:F2,0)'
     '+IF(ISNA(MATCH(1,H5:I6,0)),1,100)+SUM(INDEX(G1:G3,0))+INDEX(TRANSPOSE(G1:G3),1,3)+COLUMNS(5)'
     '+IF(ISERROR(ROW(5)),1,100)+TYPE({1,2})+TYPE(G1:G3))',
     None, None, True, 10 * (2 + 3 + 1 + 2 + 1 + 6 + 3 + 1 + 1 + 64 + 64)),
    ("SUMIF and AVERAGEIF with a one-cell sum range", '=A1*(SUMIF(G1:G3,">1",H1)+AVERAGEIF(G1:G3,">1",H1))',
     None, None, True, 750),
    ("the add-in's QUADPRODUCT and QUADTERM of numbers",
     "=A1+IFERROR(QUADPRODUCT(2,3,4),0)+IFERROR(QUADTERM(2,3,4),0)", None, None, True, 10),
]


class InterpreterValuesRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, objective, constraint, right, linear):
        cells = dict(CONSTANTS, A1=1, B1=objective)
        names = [("solver_adj", "Sheet1!$A$1"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "1"),
                 ("solver_eng", "2" if linear else "1"), ("solver_lin", "1" if linear else "2"),
                 ("solver_neg", "1"), ("solver_lhs1", "Sheet1!$A$1"), ("solver_rel1", "1"), ("solver_rhs1", "10")]
        if constraint:
            cells["C1"] = constraint
            names += [("solver_lhs2", "Sheet1!$C$1"), ("solver_rel2", "1"), ("solver_rhs2", str(right))]
        names.append(("solver_num", "2" if constraint else "1"))
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Sheet1", cells)], [(n, 0, v) for n, v in names])
        return path

    def solve(self, book, options):
        road = with_options(book, os.path.join(self.folder.name, "road.xlsx"), options)
        rc, out, err = self.run_xlhost("solve", road, "--quiet")
        self.assertEqual(rc, 0, err)
        return self.solved(out) + (out,)

    def test_both_roads_reach_the_spreadsheets_optimum(self):
        for what, objective, constraint, right, linear, optimum in CASES:
            with self.subTest(what):
                book = self.book(objective, constraint, right, linear)
                for road in (RECALCULATION, INTERPRETER):
                    result, values, out = self.solve(book, road)
                    self.assertEqual(result, 0, out)
                    self.assertAlmostEqual(values["Sheet1!$B$1"], optimum, places=6, msg=out)

    def test_the_spreadsheet_reads_date_and_time_texts(self):
        book = self.book("=A1", None, None, True)
        for formula, want in (('=VALUE("12:00")', "0.5"), ('=VALUE("2020-01-15")', "43845"),
                              ('=VALUE("2020-01-15 18:00")', "43845.75"), ('=J1+1', "43833")):
            with self.subTest(formula):
                p = subprocess.run([XLHOST, "eval", book, formula, "--registry", self.registry], capture_output=True,
                                   text=True, timeout=self.timeout)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(p.stdout.strip(), want)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
