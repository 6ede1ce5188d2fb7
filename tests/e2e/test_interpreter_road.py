#!/usr/bin/python3
"""Solving on the interpreter road (solver_int 1, solver_mda 1, solver_dia 2) through xlhost: the
examples and models written here reach the same result, objective and variable values as on the
recalculation road (solver_int 2, solver_dia 1), and a model the interpreter cannot build gives its
result and message naming the cell, with every cell left as it was.

    test_interpreter_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import re
import sys
import unittest
import zipfile

from xlhost_road import RoadCase, write_book

XLHOST = EXAMPLES = ADDIN = None

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "2")]
RECALCULATION = [("solver_int", "2"), ("solver_mda", "1"), ("solver_dia", "1")]

# Blocks on two sheets; max A1 + 2 C1 + 3 Sheet2!A1 + 4 Sheet2!B1 with the four at most 10: 40.
LP = (
    [("Sheet1", {"A1": 1, "C1": 4, "D1": "=A1+2*C1+3*Sheet2!A1+4*Sheet2!B1", "D2": "=A1+C1+Sheet2!A1+Sheet2!B1"}),
     ("Sheet2", {"A1": 2, "B1": 3})],
    [("solver_adj", "Sheet1!$A$1"), ("solver_adj1", "Sheet2!$A$1:$B$1"), ("solver_adj2", "Sheet1!$C$1"),
     ("solver_opt", "Sheet1!$D$1"), ("solver_typ", "1"), ("solver_eng", "2"), ("solver_lin", "1"),
     ("solver_neg", "1"), ("solver_num", "1"), ("solver_lhs1", "Sheet1!$D$2"), ("solver_rel1", "1"),
     ("solver_rhs1", "10")])

# min (x - 1)^2 + (y - 2)^2 + EXP(x*y/10) with x + y >= B3 (a cell) and x <= y through a
# right-hand side on the variables; smooth, through GRG.
NLP = (
    [("Sheet1", {"A1": 0.5, "A2": 0.5, "B1": "=(A1-1)^2+(A2-2)^2+EXP(A1*A2/10)", "B2": "=A1+A2", "B3": 2,
                 "C1": "=SQRT(A1*A1+1)"})],
    [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"), ("solver_eng", "1"),
     ("solver_neg", "2"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$B$2"), ("solver_rel1", "3"),
     ("solver_rhs1", "Sheet1!$B$3"), ("solver_lhs2", "Sheet1!$C$1"), ("solver_rel2", "1"),
     ("solver_rhs2", "Sheet1!$A$2")])

# Statistical functions in a smooth model through GRG: min VAR + (AVERAGE - 3)^2 + EXPONDIST of four
# cells, with A1 + A2 - NORMSINV(0.9) >= 1 and COUNT and STANDARDIZE in a constraint. Every function
# is in a cell that depends on a variable, so the interpreter computes it (a constant cell would be
# read as the spreadsheet's value).
STATISTICS = (
    [("Sheet1", {"A1": 1, "A2": 2, "A3": 3, "A4": 4,
                 "B1": "=VAR(A1:A4)+(AVERAGE(A1:A4)-3)^2+EXPONDIST(A1,2,TRUE)", "B2": "=A1+A2-NORMSINV(0.9)",
                 "B4": "=A3*COUNT(A1:A4)+STANDARDIZE(A4,1,2)"})],
    [("solver_adj", "Sheet1!$A$1:$A$4"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"), ("solver_eng", "1"),
     ("solver_neg", "2"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$B$2"), ("solver_rel1", "3"),
     ("solver_rhs1", "1"), ("solver_lhs2", "Sheet1!$B$4"), ("solver_rel2", "3"), ("solver_rhs2", "14")])

# Financial and engineering functions in a smooth model through GRG: a monthly rate (A1) whose
# payment and NPV meet targets and a bond yield (A2) whose price does, with A1 + A2 at most 0.12
# written with CONVERT, ERF and complex-text functions in the constraint's own cell, which depends on
# the variables (so the interpreter computes them).
FINANCE = (
    [("Sheet1", {"A1": 0.05, "A2": 0.05,
                 "B1": "=(PMT(A1,36,-10000)-320)^2+(PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,A2,100,2)-95)^2"
                       "+(NPV(A1,-1000,300,400,500)-20)^2/100+(EFFECT(A2,4)-0.07)^2",
                 "B2": '=A1+A2-CONVERT(1,"km","m")/10000-ERF(0.5)*0-IMREAL(COMPLEX(0.02,1))'})],
    [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"), ("solver_eng", "1"),
     ("solver_neg", "1"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$B$2"), ("solver_rel1", "1"),
     ("solver_rhs1", "0"), ("solver_lhs2", "Sheet1!$A$1:$A$2"), ("solver_rel2", "1"), ("solver_rhs2", "0.3")])
# A linear model whose coefficients come through references made while it is evaluated, a database,
# dates and texts: max 4 A1 + 2 A2 with A1 + A2 <= 10 and A2 >= 3 (C3): 34.
REFERENCES = (
    [("Sheet1", {"A1": 1, "A2": 1, "E1": "k", "F1": "w", "E2": "a", "F2": 2, "E3": "b", "F3": 5, "E4": "a", "F4": 1,
                 "H1": "k", "H2": "a", "C1": '=DSUM(E1:F4,"w",H1:H2)', "C2": "=WEEKDAY(DATE(2007,1,1))",
                 "C3": '=LEN(TRIM("  ab  "))+VALUE(MID("x12",2,2))/12',
                 "D1": '=INDIRECT("C1")*A1+OFFSET(C1,1,0)*A2+CODE(CHAR(66))/66*A1', "D2": "=A1+A2"})],
    [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$D$1"), ("solver_typ", "1"), ("solver_eng", "2"),
     ("solver_lin", "1"), ("solver_neg", "1"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$D$2"),
     ("solver_rel1", "1"), ("solver_rhs1", "10"), ("solver_lhs2", "Sheet1!$A$2"), ("solver_rel2", "3"),
     ("solver_rhs2", "Sheet1!$C$3")])

# Sums over ranges in a smooth model through GRG: min SUMPRODUCT((x - c)^2) + SUM(x)^2 / 4 over
# A1:A4 with c = 1, 2, 3, 4, under SUMPRODUCT(x, weights) and SUMSQ(x) limits that do not bind. By
# hand: x_j = c_j - S / 4 with S = sum x = 10 / 2, so x = (-0.25, 0.75, 1.75, 2.75) and the objective
# is 2 S^2 / 4 = 12.5.
SUMS = (
    [("Sheet1", {"A1": 0, "A2": 0, "A3": 0, "A4": 0, "C1": 1, "C2": 2, "C3": 3, "C4": 4,
                 "D1": 1, "D2": -1, "D3": 2, "D4": 0.5,
                 "B1": "=SUMPRODUCT((A1:A4-C1:C4)^2)+SUM(A1:A4)^2/4", "B2": "=SUMPRODUCT(A1:A4,D1:D4)",
                 "B3": "=SUMSQ(A1:A4)"})],
    [("solver_adj", "Sheet1!$A$1:$A$4"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"), ("solver_eng", "1"),
     ("solver_neg", "2"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$B$2"), ("solver_rel1", "1"),
     ("solver_rhs1", "20"), ("solver_lhs2", "Sheet1!$B$3"), ("solver_rel2", "1"), ("solver_rhs2", "50")])

# A non-smooth model for the evolutionary engine with a fixed seed: min |x - 3| + |y + 1|. Its best
# point comes in its first second; five seconds without improvement end the run (the default,
# 30, kept each solve waiting half a minute).
NONSMOOTH = (
    [("Sheet1", {"A1": 0, "A2": 0, "B1": "=ABS(A1-3)+ABS(A2+1)"})],
    [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"), ("solver_eng", "3"),
     ("solver_neg", "2"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$A$1:$A$2"), ("solver_rel1", "1"),
     ("solver_rhs1", "5"), ("solver_lhs2", "Sheet1!$A$1:$A$2"), ("solver_rel2", "3"), ("solver_rhs2", "-5"),
     ("solver_rsd", "7"), ("solver_tim", "20"), ("solver_mni", "5")])


def with_options(path, out, options):
    """A copy of a workbook with hidden names of its first sheet set (added or replaced)."""
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    xml = parts["xl/workbook.xml"].decode("utf-8")
    for name, value in options:
        xml = re.sub(f'<definedName name="{name}" localSheetId="0"[^>]*>[^<]*</definedName>', "", xml)
        entry = f'<definedName name="{name}" localSheetId="0" hidden="1">{value}</definedName>'
        xml = xml.replace("</definedNames>", entry + "</definedNames>", 1)
    parts["xl/workbook.xml"] = xml.encode("utf-8")
    with zipfile.ZipFile(out, "w") as z:
        for n, data in parts.items():
            z.writestr(n, data)
    return out


class ModelRoad(RoadCase):
    """Models (sheets and the first sheet's hidden names) written to files and solved by xlhost with
    options; the add-in registered for each test."""
    def setUp(self):
        super().setUp()
        self.register()

    def written(self, model, name="model.xlsx"):
        sheets, names = model
        path = os.path.join(self.folder.name, name)
        write_book(path, sheets, [(n, 0, v) for n, v in names])
        return path

    def solve(self, book, options):
        road = with_options(book, os.path.join(self.folder.name, "road.xlsx"), options)
        rc, out, err = self.run_xlhost("solve", road, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values, out


class InterpreterRoad(ModelRoad):
    def assertSameSolution(self, book, places=6, results=None):
        """results: the (interpreter, recalculation) result codes when they may differ."""
        cells_result, cells, cells_out = self.solve(book, RECALCULATION)
        interp_result, interp, interp_out = self.solve(book, INTERPRETER)
        if results:
            self.assertIn((interp_result, cells_result), results, interp_out + cells_out)
        else:
            self.assertEqual(interp_result, cells_result, interp_out + cells_out)
        self.assertEqual(sorted(interp), sorted(cells))
        for cell, value in cells.items():
            self.assertAlmostEqual(interp[cell], value, places=places, msg=f"{cell}\n{interp_out}\n{cells_out}")
        return cells_result, cells

    def test_examples_reach_the_same_optimum(self):
        # The portfolio's covariance products are an array formula, which the interpreter leaves to
        # the cells: that model, too, reaches its optimum.
        for name in ("product-mix", "blending", "knapsack", "portfolio"):
            with self.subTest(name):
                result, _ = self.assertSameSolution(os.path.join(EXAMPLES, name + ".xlsx"), places=4)
                self.assertEqual(result, 0)

    def test_written_models_reach_the_same_optimum(self):
        # GRG with exact derivatives meets the optimality conditions (0) where differences through
        # the cells stop one step short of them (2).
        for model, places, results in ((LP, 6, None), (NLP, 5, {(0, 0), (0, 2)}), (NONSMOOTH, 6, None)):
            with self.subTest(model[0][0][1].get("B1", "lp")):
                self.assertSameSolution(self.written(model), places, results)

    def test_statistical_model_reaches_the_same_optimum(self):
        result, cells = self.assertSameSolution(self.written(STATISTICS), 4, {(0, 0), (0, 2), (2, 0), (2, 2)})
        self.assertIn(result, (0, 2))
        # The constraints hold at the optimum: A1 + A2 >= 1 + NORMSINV(0.9).
        self.assertGreaterEqual(cells["Sheet1!$A$1"] + cells["Sheet1!$A$2"], 1 + 1.2815515655446004 - 1e-6)

    def test_financial_model_reaches_the_same_optimum(self):
        # The optimum is flat: the interpreter's road may also stop as converged (1) at it.
        result, cells = self.assertSameSolution(self.written(FINANCE), 5,
                                                {(i, c) for i in (0, 1, 2) for c in (0, 2)})
        self.assertIn(result, (0, 2))
        # The right-hand side made of CONVERT, ERF and the complex texts holds: A1 + A2 <= 0.12.
        self.assertLessEqual(cells["Sheet1!$A$1"] + cells["Sheet1!$A$2"], 0.12 + 1e-7)

    def test_references_dates_texts_and_databases_reach_the_same_optimum(self):
        result, cells = self.assertSameSolution(self.written(REFERENCES))
        self.assertEqual(result, 0)
        self.assertAlmostEqual(cells["Sheet1!$D$1"], 34, places=6)

    def test_sums_over_ranges_reach_the_hand_optimum(self):
        # Exact derivatives meet the optimality conditions (0); differences may stop a step short (2).
        _, cells = self.assertSameSolution(self.written(SUMS), 5, {(0, 0), (0, 2)})
        for cell, want in (("A1", -0.25), ("A2", 0.75), ("A3", 1.75), ("A4", 2.75), ("B1", 12.5)):
            self.assertAlmostEqual(cells["Sheet1!$" + cell[0] + "$" + cell[1]], want, places=5, msg=cell)

    def test_linear_model_optimum(self):
        result, values, out = self.solve(self.written(LP), INTERPRETER)
        self.assertEqual(result, 0, out)
        self.assertEqual(values["Sheet1!$D$1"], 40)
        self.assertEqual(values["Sheet2!$B$1"], 10)

    def test_models_the_interpreter_cannot_build(self):
        sheets, names = LP
        formula_variable = dict(sheets[0][1], C1="=1+3")
        error_cell = dict(sheets[0][1], D2="=A1+C1+Sheet2!A1+Sheet2!B1+E5", E5="=1/0")
        cases = [(formula_variable, "Decision variable with formula at cell $C$1"),
                 (error_cell, "Excel error value returned at cell $D$2")]
        for cells, message in cases:
            with self.subTest(message):
                book = self.written(([("Sheet1", cells), sheets[1]], names))
                result, values, out = self.solve(book, INTERPRETER)
                self.assertEqual(result, 12, out)
                self.assertIn(message, out)
                # Nothing was written: the variable cells hold their values, the objective its value.
                self.assertEqual(values["Sheet1!$A$1"], 1)
                self.assertEqual(values["Sheet2!$B$1"], 3)
                self.assertEqual(values["Sheet1!$D$1"], 27)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
