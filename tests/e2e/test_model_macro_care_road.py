#!/usr/bin/python3
"""What SolverOk, SolverAdd and SolverChange keep and refuse, on the road a user takes: Ambrel32.xll
registered and recorder lines run by `xlhost run` on a fresh copy of the product-mix example, whose
optimum is 1425 (examples/README.md). A refused call leaves every solver_ name of the sheet as it
was and points at the argument at fault; SolverOk keeps the cells it was given as addresses, never
a user's name over the same cells, whatever names the user owns.

    test_model_macro_care_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from test_macro_solve_road import cell_values, names_of
from xlhost_road import RoadCase

EXAMPLES = None

DEFINE = ['SolverOk SetCell:="$F$12", MaxMinVal:=1, ValueOf:=0, ByChange:="$B$4:$D$4", Engine:=2',
          'SolverAdd CellRef:="$E$8:$E$10", Relation:=1, FormulaText:="$F$8:$F$10"',
          'SolverOptions AssumeNonNeg:=True']
SOLVE = 'SolverSolve UserFinish:=True'
OPTIMUM = 1425


class ModelMacroCare(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def run_lines(self, lines, name="out.xlsx"):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        out, _, saved = self.run_macro(book, lines, saved_name=name)
        return out, saved

    def shown(self, book, *areas):
        rc, out, err = self.run_xlhost("show", book, *areas)
        self.assertEqual(rc, 0, err)
        return out

    def objective(self, book):
        return float(cell_values(self.shown(book, "F12"))["F12"])

    def test_a_refused_add_or_change_leaves_the_model_and_points_at_the_comment(self):
        """A comment too long for the name that holds it (9,000 characters, over the 8,192 a name's
        definition may have) answers 4, the comment's code, and leaves every name as it was; the
        next solve reaches the optimum. A long comment that fits is kept whole."""
        long_comment = "c" * 9000
        _, before = self.run_lines(DEFINE, "before.xlsx")
        model_before = names_of(self.shown(before))
        cases = [
            ("constraint added", f'SolverAdd CellRef:="$E$8", Relation:=1, FormulaText:="1", Comment:="{long_comment}"'),
            ("block added", f'SolverAdd CellRef:="$B$5", Comment:="{long_comment}"'),
            ("constraint changed",
             f'SolverChange CellRef:="$E$8:$E$10", Relation:=1, FormulaText:="$F$8", Comment:="{long_comment}"'),
            ("block changed",
             f'SolverChange CellRef:="$B$4:$D$4", Relation:="$B$4:$C$4", Comment:="{long_comment}"'),
        ]
        for label, line in cases:
            with self.subTest(label):
                out, saved = self.run_lines(DEFINE + [line], f"{label}.xlsx")
                self.assertEqual(out[-1].split("\t"), [line.split()[0], "4"])
                self.assertEqual(names_of(self.shown(saved)), model_before)
                out, solved = self.run_lines(DEFINE + [line, SOLVE, "SolverFinish KeepFinal:=1"], f"{label}-solved.xlsx")
                self.assertEqual(out[-2:], ["SolverSolve\t0", "SolverFinish\t0"])
                self.assertAlmostEqual(self.objective(solved), OPTIMUM, places=6)

        fitting = "d" * 8000
        out, saved = self.run_lines(DEFINE + [f'SolverChange CellRef:="$E$8:$E$10", Relation:=1, Comment:="{fitting}"'])
        self.assertEqual(out[-1], "SolverChange\t0")
        self.assertEqual(names_of(self.shown(saved))["solver_con1"], f'="{fitting}"')

    def test_solver_ok_keeps_the_address_not_a_users_name_over_it(self):
        """Helper names the variable cells when SolverOk runs; the model keeps $B$4:$D$4, so pointing
        Helper at the profit row B5:D5 afterwards changes nothing: the solve reaches 1425 on B4:D4
        and the profits 20, 25, 35 stay."""
        lines = ['ActiveWorkbook.Names.Add Name:="Helper", RefersTo:="=Sheet1!$B$4:$D$4"'] + DEFINE + [
            'SolverGet ItemNumber:=4',
            'ActiveWorkbook.Names("Helper").RefersTo = "=Sheet1!$B$5:$D$5"',
            SOLVE, 'SolverFinish KeepFinal:=1']
        out, saved = self.run_lines(lines)
        self.assertIn("SolverGet\tSheet1!$B$4:$D$4", out)
        self.assertEqual(out[-2:], ["SolverSolve\t0", "SolverFinish\t0"])
        shown = self.shown(saved, "B5:D5", "F12")
        self.assertEqual(names_of(shown)["solver_adj"], "=Sheet1!$B$4:$D$4")
        values = cell_values(shown)
        self.assertEqual([values[c] for c in ("B5", "C5", "D5")], ["20", "25", "35"])
        self.assertAlmostEqual(float(values["F12"]), OPTIMUM, places=6)

    def test_no_set_of_user_names_blocks_solver_ok(self):
        """The user owns solver_probe1 ... solver_probe100 (workbook names) and solver_probe101 (a
        sheet name): SolverOk accepts the plain address, the solve reaches the optimum, and the
        user's names are all there afterwards with no other name added beside the model's."""
        owned = [f'ActiveWorkbook.Names.Add Name:="solver_probe{k}", RefersTo:="=Sheet1!$Z${k}"' for k in range(1, 101)]
        owned.append('ActiveSheet.Names.Add Name:="solver_probe101", RefersTo:="=Sheet1!$Z$101"')
        count = ['x = ActiveWorkbook.Names.Count', 'Print x']
        out, _ = self.run_lines(DEFINE + count, "plain.xlsx")
        plain_count = int(out[-1])
        out, saved = self.run_lines(owned + DEFINE + [SOLVE, 'SolverFinish KeepFinal:=1'] + count
                                    + ['Print ActiveWorkbook.Names("solver_probe100").RefersTo'])
        self.assertEqual(out[0], "SolverOk\t0")
        self.assertEqual(out[-4:-2], ["SolverSolve\t0", "SolverFinish\t0"])
        self.assertEqual(int(out[-2]), plain_count + len(owned))
        self.assertEqual(out[-1], "=Sheet1!$Z$100")
        self.assertAlmostEqual(self.objective(saved), OPTIMUM, places=6)


    def test_too_many_variable_cells_are_named_as_the_count_over(self):
        """Variable cells past the 65,536 the solve reads (a whole column, one cell past, two areas
        of 40,000 each) answer 8 with the count that is over named, on every engine, as 300 cells
        over the engine's own limit are; the cells keep their values."""
        for by_change in ("$B:$B", "B1:B65537", "B1:B40000,C1:C40000", "B1:B300"):
            for engine in (1, 2, 3):
                with self.subTest(by_change=by_change, engine=engine):
                    book = os.path.join(EXAMPLES, "empty.xlsx")
                    _, _, saved = self.run_macro(book, [
                        'Range("A1").Formula = "=SUM(B1:B10)"', 'Range("B5").Value = 7',
                        f'SolverOk SetCell:="$A$1", MaxMinVal:=1, ByChange:="{by_change}", Engine:={engine}'])
                    after = os.path.join(self.folder.name, "after.xlsx")
                    rc, out, err = self.run_xlhost("solve", saved, "--save", after)
                    self.assertEqual(rc, 0, err)
                    self.assertEqual(out.splitlines()[0].split("\t"), ["Result 8", "Too many adjustable cells."])
                    self.assertEqual(cell_values(self.shown(after, "B5"))["B5"], "7")


    def test_switches_and_a_finish_without_a_solve_answer_as_documented(self):
        """docs/macros.md: a switch takes True/False or 0, 1, 2 (2 off); -1, what True becomes in an
        integer variable, and 3 are refused with the argument's position and change nothing.
        SolverFinish with no solve to finish answers 0 and leaves the cells."""
        cases = [("True", "0", "TRUE"), ("1", "0", "TRUE"), ("2", "0", "FALSE"), ("False", "0", "FALSE"),
                 ("0", "0", "FALSE"), ("-1", "12", "TRUE"), ("3", "12", "TRUE"), ('"on"', "12", "TRUE")]
        for given, answer, reads in cases:
            with self.subTest(given=given):
                out, _ = self.run_lines(['SolverOptions AssumeNonNeg:=True', f'SolverOptions AssumeNonNeg:={given}',
                                         'SolverGet ItemNumber:=20'])
                self.assertEqual(out[1:], [f"SolverOptions\t{answer}", f"SolverGet\t{reads}"])
        for keep in (1, 2):
            with self.subTest(keep=keep):
                out, saved = self.run_lines(['Range("B4").Value = 99', f'SolverFinish KeepFinal:={keep}'])
                self.assertEqual(out, ["SolverFinish\t0"])
                self.assertEqual(cell_values(self.shown(saved, "B4"))["B4"], "99")


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
