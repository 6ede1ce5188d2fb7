#!/usr/bin/python3
"""User-defined functions of the workbook's macro modules on the road a user takes: the module text
beside the workbook ("BOOK.macros", `module` sections), formulas that call its functions, and solves
through xlhost of a model whose objective calls a scalar function and whose constraint calls one
over a range. The interpreter road (which runs the functions through Application.Run) reaches the
optimum of the recalculation road, the spreadsheet's values at the final point equal values computed
here from the variables, the diagnosis classes the model as one with unknown functions (the model
dialog's Check Model shows "UNK"), and a name that no module declares as a Function (a Sub, or a
distribution name of another add-in) gives the spreadsheet's #NAME? and is never run.

    test_vba_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import re
import sys
import unittest

from xlhost_road import RoadCase
import test_interpreter_road as road

MODULE = """module Module1
' cost of a plan: (x - 1)^2 + (y - 2)^2 + x y / 10
Function Cost(x, y)
    Cost = (x - 1) * (x - 1) + (y - 2) * (y - 2) + x * y / 10
End Function

Function SumSquares(r)
    SumSquares = WorksheetFunction.SumSq(r)
End Function

Sub Stamp(v)
    Range("Sheet1!D9").Value = v
End Sub
"""

TRUSTED = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\12.0\\Excel\\Security]\n\"AccessVBOM\"=dword:00000001\n"

# min Cost(A1, A2) with SumSquares(A1:A2) <= 2 and A1, A2 >= 0, through GRG. Unconstrained the
# least cost is near (0.9, 1.95), outside the disc of radius sqrt 2: the constraint holds tight.
MODEL = (
    [("Sheet1", {"A1": 0.5, "A2": 0.5, "B1": "=Cost(A1,A2)", "B2": "=SumSquares(A1:A2)", "B3": "=A1+A2"})],
    [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"), ("solver_eng", "1"),
     ("solver_neg", "1"), ("solver_num", "2"), ("solver_lhs1", "Sheet1!$B$2"), ("solver_rel1", "1"),
     ("solver_rhs1", "2"), ("solver_lhs2", "Sheet1!$B$3"), ("solver_rel2", "3"), ("solver_rhs2", "0.5")])
DIAGNOSIS = [("solver_int", "1"), ("solver_mda", "2"), ("solver_dia", "3")]


def cost(x, y):
    return (x - 1) ** 2 + (y - 2) ** 2 + x * y / 10


class VbaRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()
        with open(self.registry, "a", encoding="utf-8") as f:
            f.write(TRUSTED)

    written = road.InterpreterRoad.written

    def with_module(self, path):
        with open(path + ".macros", "w", encoding="utf-8") as f:
            f.write(MODULE)
        return path

    def solve(self, book, options, saved):
        """Solves a copy with the options (its module beside it), saved: (result, values, out)."""
        copy = self.with_module(road.with_options(book, os.path.join(self.folder.name, "road.xlsx"), options))
        rc, out, err = self.run_xlhost("solve", copy, "--quiet", "--save", saved)
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        result = int(lines[0].split("\t")[0].split()[1])
        values = {p[1]: (float(p[2]) if p[2][:1] != "#" else p[2]) for p in (line.split("\t") for line in lines[1:])
                  if p[0] in ("Objective", "Variable") and len(p) == 3}
        return result, values, out

    def cell(self, book, formula):
        rc, out, err = self.run_xlhost("eval", book, formula)
        self.assertEqual(rc, 0, err)
        return out.strip()

    def test_formulas_call_the_modules_functions_and_unknown_names_are_name_errors(self):
        book = self.with_module(self.written(MODEL))
        self.assertAlmostEqual(float(self.cell(book, "=B1")), cost(0.5, 0.5), places=12)
        self.assertEqual(self.cell(book, "=B2"), "0.5")
        for formula in ("=Stamp(1)", "=zymnormal(100,15)", "=NoSuchFunction()"):
            self.assertEqual(self.cell(book, formula), "#NAME?", formula)
        # Application.Run from a script: by name and qualified by the workbook.
        script = os.path.join(self.folder.name, "run.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write('Print Application.Run("Cost", 1, 2), Application.Run("\'model.xlsx\'!Cost", 2, 2)\n')
        rc, out, err = self.run_xlhost("run", book, script)
        self.assertEqual((rc, out.strip()), (0, "0.2\t1.4"), err)

    def test_the_interpreter_road_reaches_the_recalculation_roads_optimum_with_class_six(self):
        book = self.written(MODEL)
        results = {}
        for name, options in (("cells", road.RECALCULATION), ("interpreter", road.INTERPRETER),
                              ("diagnosis", DIAGNOSIS)):
            saved = self.with_module(os.path.join(self.folder.name, name + ".xlsx"))
            result, values, out = self.solve(book, options, saved)
            self.assertIn(result, (0, 1, 2), f"{name}\n{out}")
            x, y = values["Sheet1!$A$1"], values["Sheet1!$A$2"]
            # The spreadsheet's values at the final point, against the functions computed here.
            self.assertAlmostEqual(float(self.cell(saved, "=B1")), cost(x, y), places=9, msg=name)
            self.assertAlmostEqual(float(self.cell(saved, "=B2")), x * x + y * y, places=9, msg=name)
            self.assertAlmostEqual(values["Sheet1!$B$1"], cost(x, y), places=6, msg=f"{name}\n{out}")
            self.assertAlmostEqual(x * x + y * y, 2, places=4, msg=f"{name}\n{out}")
            results[name] = values
        for name in ("interpreter", "diagnosis"):
            for cell, value in results["cells"].items():
                self.assertAlmostEqual(results[name][cell], value, places=4, msg=f"{name} {cell}")
        # Check Model's diagnosis: a model with functions of unknown structure.
        checked = self.with_module(road.with_options(book, os.path.join(self.folder.name, "check.xlsx"), DIAGNOSIS))
        script = os.path.join(self.folder.name, "check.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("menu Ambre&lite...\nclick Model\nclick \"Check Model\"\nclick Close\nclick Close\n")
        rc, out, err = self.run_xlhost("ui", checked, script)
        self.assertEqual(rc, 0, err)
        closing = out[out.rfind('dialog "Solver Model"'):]
        page = closing[closing.find('page "Original"'):closing.find('page "Transformed"')]
        self.assertEqual(dict(re.findall(r'(?:edit read-only|static) (\d+) "([^"]*)"', page)).get("1173"), "UNK", out)

    def test_names_no_module_declares_as_functions_give_name_errors_and_never_run(self):
        # F1 adds IFERROR of K1 (a distribution name of another add-in) and of K2 (a Sub): 0 on
        # both roads, so both reach the optimum of MODEL; the Sub never runs (D9 stays empty).
        sheets, names = MODEL
        cells = dict(sheets[0][1], K1="=zymnormal(100,15)", K2="=Stamp(A1)", F1="=2+IFERROR(K1,0)+IFERROR(K2,0)")
        names = [(n, "Sheet1!$F$1" if n == "solver_rhs1" else v) for n, v in names]
        book = self.written(([("Sheet1", cells)], names), "unknown.xlsx")
        expected = None
        for name, options in (("cells", road.RECALCULATION), ("interpreter", road.INTERPRETER)):
            saved = self.with_module(os.path.join(self.folder.name, name + ".xlsx"))
            result, values, out = self.solve(book, options, saved)
            self.assertIn(result, (0, 1, 2), f"{name}\n{out}")
            self.assertEqual([self.cell(saved, f) for f in ("=K1", "=K2", "=F1", "=ISBLANK(D9)")],
                             ["#NAME?", "#NAME?", "2", "TRUE"], name)
            expected = expected or values
            self.assertAlmostEqual(values["Sheet1!$B$1"], expected["Sheet1!$B$1"], places=4, msg=out)
        # A model cell holding the error value itself: the interpreter's result for an error value
        # in a model cell, naming the cell, with the variables left as they were.
        cells = dict(sheets[0][1], K1="=zymnormal(100,15)", B3="=A1+A2+K1")
        book = self.written(([("Sheet1", cells)], MODEL[1]), "error.xlsx")
        result, values, out = self.solve(book, road.INTERPRETER, os.path.join(self.folder.name, "error_out.xlsx"))
        self.assertEqual(result, 12, out)
        self.assertIn("Excel error value returned: ZYMNORMAL at cell $B$3", out)
        self.assertAlmostEqual(values["Sheet1!$B$1"], cost(0.5, 0.5), places=12, msg=out)
        self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (0.5, 0.5))


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    road.XLHOST, road.EXAMPLES, road.ADDIN = XLHOST, EXAMPLES, ADDIN
    del sys.argv[1:4]
    unittest.main()
