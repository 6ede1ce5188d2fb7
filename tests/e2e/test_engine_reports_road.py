#!/usr/bin/python3
"""The reports of the engines and of the model check on the road a user takes: Ambrel32.xll
registered, a macro in the recorder's syntax that solves and asks for reports run by `xlhost run`
(the Population report after the evolutionary engine with a fixed seed, the Linearity report after
the simplex engine met a nonlinear formula), and the Solver Model dialog's Check Model through
`xlhost ui` (the Structure report). Saved workbooks are read back with openpyxl.

    test_engine_reports_road.py XLHOST AMBREL32_XLL
"""
import math
import os
import re
import sys
import unittest
import zipfile

import numpy
import openpyxl

from ssconvert_reading import check_against, load_tsv
from xlhost_road import RoadCase, write_book

HERE = os.path.dirname(os.path.abspath(__file__))
CURRENCY = '"$"#,##0.00'


def with_number_format(path, cell_formats):
    """Gives cells of the first sheet a number format: the book was written by write_book with a
    named style per formatted cell, whose cell format gets the number format here."""
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    styles = parts["xl/styles.xml"].decode()
    codes = sorted(set(cell_formats.values()))
    numfmts = "".join(f'<numFmt numFmtId="{164 + k}" formatCode="{c.replace(chr(34), "&quot;")}"/>'
                      for k, c in enumerate(codes))
    styles = styles.replace("<fonts", f'<numFmts count="{len(codes)}">{numfmts}</numFmts><fonts', 1)
    # write_book numbers the named styles in sorted order from cell format 1.
    for k, name in enumerate(sorted(set(cell_formats.values()))):
        styles = styles.replace(f'<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="{k + 1}"/>',
                                f'<xf numFmtId="{164 + k}" fontId="0" fillId="0" borderId="0" xfId="{k + 1}" '
                                'applyNumberFormat="1"/>')
    parts["xl/styles.xml"] = styles.encode()
    with zipfile.ZipFile(path, "w") as z:
        for name, data in parts.items():
            z.writestr(name, data)


def solution_columns(ws):
    """The Solutions report's columns: [(heading, {name: value})] in the order of the solutions."""
    found = []
    for row in ws.iter_rows():
        for cell in row:
            if isinstance(cell.value, str) and re.match(r"Sol \d+", cell.value):
                values, r = {}, cell.row + 1
                while ws.cell(row=r, column=2).value not in (None, ""):
                    values[ws.cell(row=r, column=2).value] = ws.cell(row=r, column=cell.column).value
                    r += 1
                found.append((int(cell.value.split()[1]), cell.value, values))
    return [(heading, values) for _, heading, values in sorted(found)]


def rows(ws, first, last, columns):
    out = {}
    for r in range(first, last + 1):
        values = [ws[f"{c}{r}"].value for c in columns]
        if any(v not in (None, "") for v in values):
            out[r] = values
    return out


# min |x - 3| + |y + 1| + |z - 2| over x, y (one area) and z (another area of the same block),
# each in [-5, 5], with two constraint rows: x + y + z <= 10 and x - z >= -20. x is currency.
POPULATION = (
    [("Sheet1", {"A1": 0, "A2": 0, "D1": 0, "B1": "=ABS(A1-3)+ABS(A2+1)+ABS(D1-2)", "C1": "=A1+A2+D1",
                 "C2": "=A1-D1"})],
    [("solver_adj", 0, "Sheet1!$A$1:$A$2,Sheet1!$D$1"), ("solver_opt", 0, "Sheet1!$B$1"), ("solver_typ", 0, "2"),
     ("solver_eng", 0, "3"), ("solver_neg", 0, "2"), ("solver_num", 0, "6"),
     ("solver_lhs1", 0, "Sheet1!$A$1:$A$2"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "5"),
     ("solver_lhs2", 0, "Sheet1!$A$1:$A$2"), ("solver_rel2", 0, "3"), ("solver_rhs2", 0, "-5"),
     ("solver_lhs3", 0, "Sheet1!$D$1"), ("solver_rel3", 0, "1"), ("solver_rhs3", 0, "5"),
     ("solver_lhs4", 0, "Sheet1!$D$1"), ("solver_rel4", 0, "3"), ("solver_rhs4", 0, "-5"),
     ("solver_lhs5", 0, "Sheet1!$C$1"), ("solver_rel5", 0, "1"), ("solver_rhs5", 0, "10"),
     ("solver_lhs6", 0, "Sheet1!$C$2"), ("solver_rel6", 0, "3"), ("solver_rhs6", 0, "-20"),
     ("solver_rsd", 0, "7"), ("solver_tim", 0, "20"), ("solver_mni", 0, "1")])


# D1 = A1^2 feeds the objective and the constraint C2; A2, A3 and C3 stay linear.
LINEARITY = (
    [("Sheet1", {"A1": 1, "A2": 1, "A3": 1, "D1": "=A1*A1", "B1": "=D1+A2+A3", "C2": "=D1+A3",
                 "C3": "=A1+A3"})],
    [("solver_adj", 0, "Sheet1!$A$1:$A$3"), ("solver_opt", 0, "Sheet1!$B$1"), ("solver_typ", 0, "2"),
     ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, "2"),
     ("solver_lhs1", 0, "Sheet1!$C$2"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "10"),
     ("solver_lhs2", 0, "Sheet1!$C$3"), ("solver_rel2", 0, "1"), ("solver_rhs2", 0, "4")])


def objective(x, y, z):
    return abs(x - 3) + abs(y + 1) + abs(z - 2)


class EngineReportsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, model, name, formats=None):
        path = os.path.join(self.folder.name, name)
        sheets, names = model
        write_book(path, sheets, names, cell_styles={0: {c: f"Format{c}" for c in (formats or {})}})
        if formats:
            with_number_format(path, {c: f for c, f in formats.items()})
        return path

    def test_population_statistics_are_those_of_the_final_population(self):
        book = self.book(POPULATION, "population.xlsx", {"A1": CURRENCY})
        out, err, saved = self.run_macro(book, [
            "SolverSolve UserFinish:=True",
            'SolverFinish KeepFinal:=1, ReportDesc:=Array("Population", "Solutions")'])
        self.assertEqual(out[1], "SolverFinish\t0", err)
        wb = openpyxl.load_workbook(saved)
        self.assertEqual(wb.active.title, "Sheet1")
        ws, model = wb["Population Report 1"], openpyxl.load_workbook(saved, data_only=True)["Sheet1"]
        self.assertTrue(ws["A1"].value.endswith(" Population Report"))
        self.assertEqual(rows(ws, 6, 8, "ABCDEFGH"), {
            6: ["Adjustable Cells"] + [None] * 7,
            7: [None, None, None, "Best", "Mean", "Standard", "Maximum", "Minimum"],
            8: [None, "Cell", "Name", "Value", "Value", "Deviation", "Value", "Value"]})
        self.assertEqual([ws[f"B{r}"].value for r in range(9, 12)], ["$A$1", "$A$2", "$D$1"])
        # Best values: the solution kept in the cells.
        self.assertEqual([ws[f"D{r}"].value for r in range(9, 12)], [model["A1"].value, model["A2"].value,
                                                                      model["D1"].value])
        # The final population as the engine reports it: the points it stored, listed by the Solutions report.
        population = solution_columns(wb["Solutions Report 1"])
        self.assertGreater(len(population), 1)
        points = numpy.array([[v["$A$1"], v["$A$2"], v["$D$1"]] for _, v in population])
        rows_of = numpy.column_stack([points.sum(axis=1), points[:, 0] - points[:, 2]])
        for r, column in ((9, points[:, 0]), (10, points[:, 1]), (11, points[:, 2]),
                          (16, rows_of[:, 0]), (17, rows_of[:, 1])):
            expected = [column.mean(), column.std(ddof=1), column.max(), column.min()]
            got = [ws[f"{c}{r}"].value for c in "EFGH"]
            for g, e in zip(got, expected):
                self.assertAlmostEqual(g, e, delta=1e-9 * (1 + abs(e)), msg=f"row {r}")
        # Each listed point with its objective (six digits).
        for heading, v in population:
            shown = float(re.search(r"Obj = ([^)]*)\)", heading).group(1))
            self.assertTrue(math.isclose(shown, objective(v["$A$1"], v["$A$2"], v["$D$1"]), rel_tol=1e-5,
                                         abs_tol=1e-9), heading)
        # Constraints: their cells' values now, formats: currency on Best Value and Mean only.
        self.assertEqual(rows(ws, 13, 15, "AB"), {13: ["Constraints", None], 15: [None, "Cell"]})
        self.assertEqual([ws[f"B{r}"].value for r in (16, 17)], ["$C$1", "$C$2"])
        self.assertEqual([ws[f"D{r}"].value for r in (16, 17)], [model["C1"].value, model["C2"].value])
        self.assertEqual([ws[f"{c}9"].number_format for c in "DEFGH"],
                         [CURRENCY, CURRENCY, "General", "General", "General"])
        self.assertEqual(ws["D10"].number_format, "General")

    def test_population_outline_titles_each_area_and_a_model_without_rows_says_none(self):
        book = self.book(POPULATION, "outline.xlsx")
        out, err, saved = self.run_macro(book, [
            "SolverSolve UserFinish:=True",
            'SolverFinish KeepFinal:=1, ReportDesc:=Array("Population"), OutlineReports:=True'])
        self.assertEqual(out[1], "SolverFinish\t0", err)
        ws = openpyxl.load_workbook(saved)["Population Report 1"]
        # A title row above each area's rows and an empty row after them; constraints likewise.
        self.assertEqual([ws[f"B{r}"].value for r in range(9, 16)],
                         ["$A$1:$A$2   ", "$A$1", "$A$2", None, "$D$1   ", "$D$1", None])
        self.assertEqual(ws["A17"].value, "Constraints")
        self.assertEqual([ws[f"B{r}"].value for r in range(20, 26)],
                         ["$C$1<=10   ", "$C$1", None, "$C$2>=-20   ", "$C$2", None])

        sheets, names = POPULATION
        dropped = {"solver_lhs5", "solver_rel5", "solver_rhs5", "solver_lhs6", "solver_rel6", "solver_rhs6",
                   "solver_num"}
        bounds_only = (sheets, [n for n in names if n[0] not in dropped] + [("solver_num", 0, "4")])
        out, err, saved = self.run_macro(self.book(bounds_only, "bounds.xlsx"), [
            "SolverSolve UserFinish:=True", 'SolverFinish KeepFinal:=1, ReportDesc:=Array("Population")'],
            saved_name="bounds-out.xlsx")
        self.assertEqual(out[1], "SolverFinish\t0", err)
        ws = openpyxl.load_workbook(saved)["Population Report 1"]
        self.assertEqual(rows(ws, 12, 16, "ABC"), {13: ["Constraints", None, None], 14: [None, "None", None]})

    maxDiff = None

    def test_linearity_marks_the_cells_a_nonlinear_formula_reaches(self):
        book = self.book(LINEARITY, "linearity.xlsx", {"A1": "0.0%"})
        out, err, saved = self.run_macro(book, [
            "SolverSolve UserFinish:=True", 'SolverFinish KeepFinal:=2, ReportDesc:=Array("Linearity")'])
        self.assertEqual(out, ["SolverSolve\t7", "SolverFinish\t0"], err)
        ws = openpyxl.load_workbook(saved)["Linearity Report 1"]
        self.assertEqual(rows(ws, 6, 25, "ABCDEF"), {
            6: ["Target Cell (Min)", None, None, None, None, None],
            7: [None, "Cell", "Name", "Original Value", "Final Value", "Linear Function"],
            8: [None, "$B$1", "", 3, ws["E8"].value, "No"],
            11: ["Adjustable Cells", None, None, None, None, None],
            12: [None, "Cell", "Name", "Original Value", "Final Value", "Occurs Linearly"],
            13: [None, "$A$1", "", 1, ws["E13"].value, "No"],
            14: [None, "$A$2", "", 1, ws["E14"].value, "Yes"],
            15: [None, "$A$3", "", 1, ws["E15"].value, "Yes"],
            17: ["Constraints", None, None, None, None, None],
            18: [None, "Cell", "Name", "Cell Value", "Formula", "Linear Function"],
            19: [None, "$C$2", "", 2, "$C$2<=10", "No"],
            20: [None, "$C$3", "", 2, "$C$3<=4", "Yes"]})
        self.assertEqual([ws[f"{c}13"].number_format for c in "DEF"], ["0.0%", "0.0%", "General"])
        # Gnumeric reads the same report (its reading kept as data by make_engine_reports_ssconvert.py).
        check_against(self, {"Linearity Report 1": ws}, load_tsv(os.path.join(HERE, "engine_reports_ssconvert.tsv")))

    def check_model(self, model, lines):
        sheets, names = model
        book = self.book((sheets, names), "check.xlsx")
        script = os.path.join(self.folder.name, "check.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "click Model"] + lines + ["click Close", "click Close"]) + "\n")
        saved = os.path.join(self.folder.name, "checked.xlsx")
        rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
        self.assertEqual(rc, 0, err + out)
        return openpyxl.load_workbook(saved), out

    # min ABS(x - 1) + y with x + SQRT(y) >= 1 and x - y <= 3, y >= 0: a nonsmooth objective and one
    # smooth nonlinear constraint, assumed linear.
    STRUCTURE = (
        [("Sheet1", {"A1": 1, "A2": 1, "B1": "=ABS(A1-1)+A2", "B2": "=A1+SQRT(A2+1)", "B3": "=A1-A2",
                     "C2": 1})],
        [("solver_adj", 0, "Sheet1!$A$1:$A$2"), ("solver_opt", 0, "Sheet1!$B$1"), ("solver_typ", 0, "2"),
         ("solver_eng", 0, "1"), ("solver_neg", 0, "1"), ("solver_num", 0, "2"),
         ("solver_lhs1", 0, "Sheet1!$B$2"), ("solver_rel1", 0, "3"), ("solver_rhs1", 0, "Sheet1!$C$2"),
         ("solver_lhs2", 0, "Sheet1!$B$3"), ("solver_rel2", 0, "1"), ("solver_rhs2", 0, "3"),
         ("solver_int", 0, "1"), ("solver_mda", 0, "2"), ("solver_dia", 0, "3"), ("solver_mod", 0, "1"),
         ("solver_rdp", 0, "1")])

    def test_structure_lists_the_exceptions_to_the_assumed_linear_model(self):
        wb, out = self.check_model(self.STRUCTURE, ['click "Check Model"'])
        ws = wb["Structure Report 1"]
        self.assertTrue(ws["A1"].value.endswith(" Structure Report"))
        self.assertEqual(ws["A4"].value, "Model Type: NSP Assumption: LP")
        self.assertEqual(rows(ws, 7, 11, "ABCDE"), {
            7: ["Statistics", None, None, None, None],
            8: [None, None, "Variables", "Functions", "Dependents"],
            9: [None, "All", 2, 3, 6],
            10: [None, "Smooth", 1, 2, 5],
            11: [None, "Linear", 0, 1, 4]})
        # The objective depends on x through ABS (an exception) and linearly on y; the first
        # constraint on y through SQRT; the second is linear.
        self.assertEqual(ws["A13"].value, "Target Cell (Min)")
        self.assertEqual(rows(ws, 13, 20, "BCDEFGHI"), {
            13: [None, None, None, None, None, "Exception 1", None, "Exception 2"],
            14: ["Cell", "Name", None, None, None, "Variable", "Formula", "Variable"],
            15: ["$B$1", "", None, None, None, "$A$1", "Sheet1!$B$1", None],
            17: [None, None, None, None, None, "Exception 1", None, "Exception 2"],
            18: ["Cell", "Name", "Cell Value", "Formula", None, "Variable", "Formula", "Variable"],
            19: ["$B$2", "", ws["D19"].value, "$B$2>=$C$2", None, "$A$2", "Sheet1!$B$2", None]})

    def test_structure_of_an_lp_assumed_lp_shows_the_statistics_only(self):
        lp = ([("Sheet1", {"A1": 1, "A2": 1, "B1": "=A1+2*A2", "B2": "=A1+A2"})],
              [("solver_adj", 0, "Sheet1!$A$1:$A$2"), ("solver_opt", 0, "Sheet1!$B$1"), ("solver_typ", 0, "1"),
               ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, "1"),
               ("solver_lhs1", 0, "Sheet1!$B$2"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "4"),
               ("solver_int", 0, "1"), ("solver_mda", 0, "2"), ("solver_dia", 0, "3"), ("solver_mod", 0, "1"),
               ("solver_rdp", 0, "1")])
        wb, out = self.check_model(lp, ['click "Check Model"'])
        ws = wb["Structure Report 1"]
        self.assertEqual(ws["A4"].value, "Model Type: LP Convex Assumption: LP")
        self.assertEqual(rows(ws, 9, 11, "BCDE"), {9: ["All", 2, 2, 4], 10: ["Smooth", 2, 2, 4],
                                                   11: ["Linear", 2, 2, 4]})
        self.assertEqual(rows(ws, 12, 30, "ABCDEFGH"), {})


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
