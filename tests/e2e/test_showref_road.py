#!/usr/bin/python3
"""The ShowRef macro of a macro solve on the road a user takes: Ambrel32.xll registered, a macro
run by xlhost run solves the portfolio with iteration results shown and names a procedure of the
workbook's own macro module (calling the test module's exports) to answer each pause. Checked: an
answer of 2 restarts and 1 goes on to the optimum, a text stops, a procedure the workbook does not
hold shows the spreadsheet's text in the add-in's box and stops, the name serves one solve only,
and a workbook name with an apostrophe still reaches its procedure.

  test_showref_road.py XLHOST EXAMPLES ADDIN TESTMODULE"""
import os
import shutil
import sys
import unittest

from test_macro_solve_road import cell_values
from xlhost_road import RoadCase

EXAMPLES = None
TEST_MODULE = None


class ShowRefRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, book_name, lines, *options):
        """Copies the portfolio under `book_name` with a macro module declaring Watch (answers 2 once,
        then 1) and Halt (answers a text), runs the macro lines; the values printed, stderr and the
        saved workbook."""
        book = os.path.join(self.folder.name, book_name)
        shutil.copy(os.path.join(EXAMPLES, "portfolio.xlsx"), book)
        with open(book + ".macros", "w", encoding="utf-8") as f:
            f.write(f'library "{TEST_MODULE}"\n'
                    "procedure Watch RestartOnce JJ Reason\n"
                    f'declare function Halt lib "{TEST_MODULE}" alias "AnswerText" (ByVal Reason As Variant) as variant\n')
        macro = os.path.join(self.folder.name, "solve.bas")
        with open(macro, "w", encoding="utf-8") as f:
            f.write("Sub Solve()\n    SolverOptions StepThru:=True\n" +
                    "".join("    " + line + "\n" for line in lines) + "End Sub\n")
        saved = os.path.join(self.folder.name, "saved.xlsx")
        rc, out, err = self.run_xlhost("run", book, macro, "--save", saved, *options)
        self.assertEqual(rc, 0, err)
        results = [line.split("\t")[1] for line in out.splitlines() if line.startswith("SolverSolve\t")]
        return results, err, saved

    @staticmethod
    def answers(err):
        return [line[len("showref "):] for line in err.splitlines() if line.startswith("showref ")]

    def test_an_answer_of_2_restarts_and_1_goes_on_to_the_optimum(self):
        results, err, saved = self.solve("portfolio.xlsx", ['SolverSolve UserFinish:=True, ShowRef:="Watch"',
                                                            "SolverFinish KeepFinal:=1"])
        self.assertEqual(results, ["0"])
        answers = self.answers(err)
        self.assertEqual(answers[0], "1 -> 2")
        self.assertGreaterEqual(len(answers), 2)
        self.assertTrue(all(a == "1 -> 1" for a in answers[1:]), answers)
        self.assertNotIn('dialog "Show Trial Solution"', err)
        rc, out, _ = self.run_xlhost("show", saved, "B11")
        self.assertAlmostEqual(float(cell_values(out)["B11"]), 0.0097, places=4)

    def test_a_text_or_a_missing_procedure_stops_and_the_name_serves_one_solve(self):
        results, err, _ = self.solve("portfolio.xlsx", [
            'SolverSolve UserFinish:=True, ShowRef:="Halt"', "SolverFinish KeepFinal:=2",
            'SolverSolve UserFinish:=True, ShowRef:="Nowhere"', "SolverFinish KeepFinal:=2",
            # No ShowRef: the dialog shows (answered Stop, as asked).
            "SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=2"], "--stop-at-pause")
        self.assertEqual(results, ["6", "6", "6"])
        self.assertEqual(self.answers(err), ["1 -> text"])
        self.assertIn("Ambrel V7.0: Cannot run the macro ''portfolio.xlsx'!Nowhere'.", err)
        self.assertEqual(err.count('dialog "Show Trial Solution"'), 1, err)

    def test_a_workbook_name_with_an_apostrophe_reaches_its_procedure(self):
        results, err, _ = self.solve("bob's plan.xlsx", ['SolverSolve UserFinish:=True, ShowRef:="Halt"',
                                                          "SolverFinish KeepFinal:=2"])
        self.assertEqual(results, ["6"])
        self.assertEqual(self.answers(err), ["1 -> text"])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin, TEST_MODULE = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
