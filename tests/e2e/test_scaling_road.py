"""The Scaling report on the road a user takes: Ambrel32.xll registered, a macro solves an
infeasible model with an integer variable (the LP engine then offers the Scaling report) and asks
for "Scaling" in its finish line, run by `xlhost run`; the saved workbook read back with openpyxl and
`xlhost show`. The model's formulas add numbers more than 2^24 apart at the start point: each such
cell is listed once however often it loses significance, the count of problems says how often, the
scaling option (solver_rsp) is gone afterwards and the model is as the keep choice leaves it.

    test_scaling_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

import openpyxl

from test_macro_solve_road import cell_values, names_of
from xlhost_road import RoadCase, write_book


def scaling_book(path, badly_scaled=True):
    """min E3 over B2 (made integer by the macro) and C2 >= 0 with D5 <= -1: infeasible. Badly scaled,
    D5 adds twice across 2^24 whatever the point (B2+C2 plus 1E10, then plus 1) and E3 once (plus
    1E-12); the check runs at the point the solve left."""
    cells = {"A2": '="Point"', "B2": 1, "C2": 1, "A5": '="Row"', "E5": -1}
    if badly_scaled:
        cells.update({"E3": "=B2+C2+1E-12", "D5": "=B2+C2+1E10+1"})
    else:
        cells.update({"E3": "=B2+C2", "D5": "=B2+2*C2"})
    write_book(path, [("Model", cells)],
               [("solver_adj", 0, "Model!$B$2:$C$2"), ("solver_opt", 0, "Model!$E$3"), ("solver_typ", 0, "2"),
                ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, "1"),
                ("solver_lhs1", 0, "Model!$D$5"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "Model!$E$5")])


class ScalingRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def report(self, badly_scaled):
        book = os.path.join(self.folder.name, "scaled.xlsx")
        scaling_book(book, badly_scaled)
        out, err, saved = self.run_macro(book, ['SolverAdd CellRef:="$B$2", Relation:=4', "SolverSolve UserFinish:=True",
                                                'SolverFinish KeepFinal:=1, ReportDesc:=Array("Scaling")'])
        self.assertEqual(out, ["SolverAdd\t0", "SolverSolve\t5", "SolverFinish\t0"], err)
        rc, after, err = self.run_xlhost("show", saved, "B2:C2")
        self.assertEqual(rc, 0, err)
        self.assertNotIn("solver_rsp", names_of(after))
        wb = openpyxl.load_workbook(saved)
        self.assertEqual(wb.sheetnames, ["Scaling Report 1", "Model"])
        self.assertEqual(wb.active.title, "Model")
        return wb["Scaling Report 1"], cell_values(after)

    def test_badly_scaled_cells_are_listed_once_each(self):
        ws, values = self.report(True)
        self.assertRegex(ws["A1"].value, r"^Microsoft Excel \S+ Scaling Report$")
        self.assertEqual(ws["A2"].value, "Worksheet: [scaled.xlsx]Model")
        self.assertEqual(ws["A4"].value, "Number of scaling problems found: 3")
        self.assertEqual((ws["A6"].value, ws["B7"].value), ("Cells with scaling problems", "Address"))
        self.assertEqual(sorted([ws["B8"].value, ws["B9"].value]), ["Model!$D$5", "Model!$E$3"])
        self.assertIsNone(ws["B10"].value)

    def test_a_well_scaled_model_reports_none(self):
        ws, _ = self.report(False)
        self.assertEqual(ws["A4"].value, "Number of scaling problems found: 0")
        self.assertTrue(all(ws[f"{c}{r}"].value is None for r in range(5, 12) for c in "ABCDE"))


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
