"""Models whose variable cells are a union of defined names, or of names and addresses (solver_adj
=Tables,Chairs), taken on every road a user takes with Ambrel32.xll loaded in xlhost: `xlhost solve`
on the interpreter road (solver_int 1, solver_dia 5) and on the recalculation road, a recorded macro
(SolverOk ByChange:="Tables,Chairs", SolverAdd, SolverSolve), object lines (a Problem over the sheet
and its Solver's Optimize) and the Solver Parameters dialog, whose "By Changing" field shows the
union and which solves it. Each optimum is checked against the value computed by hand below.

  test_union_idioms_road.py XLHOST EXAMPLES ADDIN"""
import os
import sys
import unittest

from test_interpreter_workbooks_road import model_names
from test_macro_solve_road import cell_values
from xlhost_road import RoadCase, write_book

# Product mix: tables earn 7 and chairs 5; a table takes 4 hours of carpentry and 2 of painting, a
# chair 3 and 1, with 240 and 100 hours at hand. By hand: both limits bind at 4T + 3C = 240 and
# 2T + C = 100, so T = 30 and C = 40, profit 7*30 + 5*40 = 410; the other corners give 400 (C = 80)
# and 350 (T = 50).
PRODUCT_MIX = {
    "cells": {"A2": "Tables", "B2": 0, "A4": "Chairs", "B4": 0, "A6": "Profit", "D6": "=7*Tables+5*Chairs",
              "A7": "Carpentry", "D7": "=4*B2+3*B4", "A8": "Painting", "D8": "=2*Tables+Chairs"},
    "names": [("Tables", "Sheet1!$B$2"), ("Chairs", "Sheet1!$B$4"), ("Carpentry", "Sheet1!$D$7")],
    "objective": "$D$6", "goal": 1,
    # The first left side is a defined name over one cell: a constraint's cells are one area.
    "constraints": [("Carpentry", "240"), ("$D$8", "100")],
    "optimum": 410.0, "values": {"B2": 30.0, "B4": 40.0},
}

# Transport: plant A (30 units) and plant B (40) ship to markets X (needs 35) and Y (needs 25) at
# costs A-X 4, A-Y 6, B-X 5, B-Y 3; PlantA names A's two shipments, PlantB B's. By hand: every unit
# for X costs at least 4 and for Y at least 3, and A can send only 30, so A sends its 30 to X, B the
# other 5 to X (5 each) and 25 to Y: 30*4 + 5*5 + 25*3 = 220, B shipping 30 of its 40.
TRANSPORT = {
    "cells": {"A7": "Plant A", "B7": 0, "C7": 0, "D7": "=B7+C7", "E7": 30,
              "A9": "Plant B", "B9": 0, "C9": 0, "D9": "=B9+C9", "E9": 40,
              "A11": "Shipped", "B11": "=B7+B9", "C11": "=C7+C9", "B12": 35, "C12": 25,
              "A13": "Cost", "D13": "=4*B7+6*C7+5*B9+3*C9"},
    "names": [("PlantA", "Sheet1!$B$7:$C$7"), ("PlantB", "Sheet1!$B$9:$C$9")],
    "objective": "$D$13", "goal": 2,
    "constraints": [("$D$7", "$E$7"), ("$D$9", "$E$9"), ("$B$11:$C$11", "$B$12:$C$12", 3)],
    "optimum": 220.0, "values": {"B7": 30.0, "C7": 0.0, "B9": 5.0, "C9": 25.0},
}

# (case, model, the union as stored in solver_adj and given to SolverOk, what "By Changing" shows
# with solver_dns 1 (names for addresses), what it shows without).
CASES = [
    ("names", PRODUCT_MIX, "Tables,Chairs", "Tables,Chairs", "$B$2,$B$4"),
    ("range names", TRANSPORT, "PlantA,PlantB", "PlantA,PlantB", "$B$7:$C$7,$B$9:$C$9"),
    ("area and name", PRODUCT_MIX, "$B$2:$B$3,Chairs", "$B$2:$B$3,Chairs", "$B$2:$B$3,$B$4"),
    ("name and area", TRANSPORT, "PlantA,$B$9:$C$9", "PlantA,PlantB", "$B$7:$C$7,$B$9:$C$9"),
]

INTERPRETER = [("solver_int", "1"), ("solver_dia", "5")]


def relation(constraint):
    return constraint[2] if len(constraint) > 2 else 1


class UnionIdiomsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, model, union, extra=(), name="model.xlsx"):
        """The model's workbook: its cells on Sheet1, its names at workbook level, and the model in
        the sheet's hidden names with the union as solver_adj."""
        def on_sheet(ref):
            return "Sheet1!" + ref if ref.startswith("$") else ref

        constraints = [(on_sheet(c[0]), relation(c), on_sheet(c[1])) for c in model["constraints"]]
        hidden = model_names("Sheet1!" + model["objective"], union, constraints, typ=model["goal"],
                             extra=[("solver_ver", "7"), *extra])
        path = os.path.join(self.folder.name, name)
        write_book(path, [("Sheet1", model["cells"])], [(key, 0, value) for key, value in hidden],
                   workbook_names=model["names"])
        return path

    def values(self, book, cells):
        rc, out, err = self.run_xlhost("show", book, *cells)
        self.assertEqual(rc, 0, err)
        return {c: float(v) for c, v in cell_values(out).items() if c in cells}, out

    def assert_optimum(self, book, model):
        cell = model["objective"].replace("$", "")
        found, out = self.values(book, [cell, *model["values"]])
        self.assertAlmostEqual(found[cell], model["optimum"], places=6, msg=out)
        for address, value in model["values"].items():
            self.assertAlmostEqual(found[address], value, places=6, msg=f"{address}\n{out}")
        return out

    def test_xlhost_solve_takes_the_union_on_both_roads(self):
        for case, model, union, _, _ in CASES:
            for road, extra in (("interpreter", INTERPRETER), ("recalculation", [])):
                with self.subTest(case=case, road=road):
                    rc, out, err = self.run_xlhost("solve", self.book(model, union, extra), "--quiet")
                    self.assertEqual(rc, 0, err)
                    result, values = self.solved(out)
                    self.assertEqual(result, 0, out)
                    self.assertAlmostEqual(values["Sheet1!" + model["objective"]], model["optimum"], places=6)
                    for address, value in model["values"].items():
                        self.assertAlmostEqual(values["Sheet1!$" + address[0] + "$" + address[1:]], value, places=6)

    def test_a_recorded_macro_defines_and_solves_the_union(self):
        for case, model, union, _, _ in CASES:
            with self.subTest(case=case):
                lines = ["SolverReset",
                         f'SolverOk SetCell:="{model["objective"]}", MaxMinVal:={model["goal"]}, ValueOf:=0, '
                         f'ByChange:="{union}", Engine:=2']
                lines += [f'SolverAdd CellRef:="{c[0]}", Relation:={relation(c)}, FormulaText:="{c[1]}"'
                          for c in model["constraints"]]
                lines += ["SolverOptions AssumeNonNeg:=True", "SolverSolve UserFinish:=True",
                          "SolverFinish KeepFinal:=1"]
                # Written without a model: the macro defines it whole.
                book = self.book(dict(model, constraints=[]), "Sheet1!$Z$1")
                out, err, saved = self.run_macro(book, lines)
                shown = self.assert_optimum(saved, model)
                # The union is kept as one block of as many areas as it names.
                stored = [line for line in shown.splitlines() if line.startswith("solver_adj\t")]
                self.assertEqual(len(stored), 1, shown)
                self.assertEqual(stored[0].count(","), union.count(","), shown)
                self.assertNotIn("solver_adj1\t", shown)

    def test_a_constraint_whose_cells_are_a_union_is_refused_by_the_macro(self):
        # A constraint's left side is one area: SolverAdd answers 1 and writes nothing.
        book = self.book(PRODUCT_MIX, "Tables,Chairs")
        out, err, saved = self.run_macro(book, ['SolverAdd CellRef:="Tables,Chairs", Relation:=1, FormulaText:="50"'])
        self.assertEqual(out[-1].split("\t"), ["SolverAdd", "1"], out)
        rc, shown, err = self.run_xlhost("show", saved, "A1")
        self.assertIn("solver_num\t=2", shown)

    def test_object_lines_solve_the_union(self):
        for case, model, union, _, _ in CASES:
            with self.subTest(case=case):
                script = os.path.join(self.folder.name, "objects.bas")
                cell = model["objective"]
                with open(script, "w", encoding="utf-8") as f:
                    f.write("\n".join([
                        'Set p = CreateObject("Ambrel32.Problem")',
                        "p.Init ActiveSheet",
                        "Print p.Variables.Count, p.Variables.Item(0).Size",
                        "p.Solver.Optimize",
                        f'Print p.Solver.OptimizeStatus = Optimize_Status_Optimal, Range("{cell}").Value',
                    ]) + "\n")
                saved = os.path.join(self.folder.name, "objects.xlsx")
                rc, out, err = self.run_xlhost("run", self.book(model, union, INTERPRETER), script, "--save", saved)
                self.assertEqual(rc, 0, err)
                lines = out.splitlines()
                self.assertEqual(lines[0].split("\t"), ["1", str(len(model["values"]) + (1 if "$B$3" in union else 0))])
                status, objective = lines[-1].split("\t")
                self.assertEqual(status, "True", out)
                self.assertAlmostEqual(float(objective), model["optimum"], places=6)
                self.assert_optimum(saved, model)

    def test_the_dialog_shows_the_union_and_solves_it(self):
        for case, model, union, with_names, with_addresses in CASES:
            for dns, shown in ((1, with_names), (0, with_addresses)):
                with self.subTest(case=case, solver_dns=dns):
                    book = self.book(model, union, INTERPRETER + [("solver_dns", str(dns))])
                    script = os.path.join(self.folder.name, "dialog.txt")
                    with open(script, "w", encoding="utf-8") as f:
                        f.write("\n".join(["menu Ambre&lite...", "click Solve", 'click "Keep Solver Solution"',
                                           "click OK"]) + "\n")
                    saved = os.path.join(self.folder.name, "dialog.xlsx")
                    rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
                    self.assertEqual(rc, 0, err + out)
                    opened = self.renderings(out, "Solver Parameters V7.0")[0]
                    self.assertEqual(opened[0], "open")
                    self.assertIn(f'edit 1031 "{shown}"', opened[1])
                    self.assertEqual(self.boxes(out), [])
                    self.assertIn(f'ByChange:="{shown}"', "\n".join(self.records(out)))
                    self.assert_optimum(saved, model)


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
