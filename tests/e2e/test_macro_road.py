#!/usr/bin/python3
"""The macro interface on the road a user takes: Ambrel32.xll registered, a macro in the recorder's
syntax run by `xlhost run` against the procedures of the companion workbook, the hidden names it
leaves read back by `xlhost show`, and the changed model solved by `xlhost solve`.

    test_macro_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase

EXAMPLES = None


def hidden_names(show_output):
    """The name lines of `xlhost show` as a dict name -> refers-to text."""
    names = {}
    for line in show_output.splitlines():
        parts = line.split("\t")
        if len(parts) == 2 and (parts[0].startswith("solver_") or parts[0].startswith("coin_")):
            names[parts[0]] = parts[1]
    return names


class MacroRoad(RoadCase):
    def run_script(self, text, book="product-mix.xlsx", save=True):
        script = os.path.join(self.folder.name, "macro.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write(text)
        out_book = os.path.join(self.folder.name, "out.xlsx")
        args = ["run", os.path.join(EXAMPLES, book), script]
        if save:
            args += ["--save", out_book]
        rc, out, err = self.run_xlhost(*args)
        return rc, out, err, out_book

    def names_of(self, book):
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return hidden_names(out)

    def test_a_recorded_macro_changes_the_model_and_the_solve_follows(self):
        """Product mix: plus Tables <= 10 (then deleted), Chairs and Desks whole numbers, Tables >= 1
        (changed to >= 2); the LP optimum with Tables >= 2 is 1415 (hand-checked: Tables 2.5,
        Chairs 14, Desks 29 meets the wood, labour and finishing rows)."""
        self.register()
        rc, out, err, book = self.run_script(
            "Sub Recorded()\n"
            "    SolverOptions MaxTime:=100, Iterations:=0\n"
            "    SolverAdd CellRef:=\"$B$4\", Relation:=1, FormulaText:=\"10\"\n"
            "    SolverAdd CellRef:=\"$C$4:$D$4\", Relation:=4\n"
            "    SolverAdd CellRef:=\"$B$4\", Relation:=3, FormulaText:=\"1\", Comment:=\"=at least \"\"one\"\"\", Report:=True\n"
            "    solverlpoptions presolve:=1, MAXTIME:=50\n"
            "    SolverIntOptions MaxSubproblems:=0, IntTolerance:=0.001\n"
            "    SolverGRGOptions Convergence:=0.0001, RandomSeed:=\"\"\n"
            "    SolverEVOptions PopulationSize:=40, MutationRate:=0.1\n"
            "    SolverSOCPOptions SearchDirection:=1\n"
            "    SolverIGOptions Resolution:=5\n"
            "    SolverLimOptions MaxTimeNoImp:=30\n"
            "    SolverGet ItemNumber:=5\n"
            "    SolverGet ItemNumber:=8\n"
            "    SolverOKGet ItemNumber:=11\n"
            "    SolverDelete CellRef:=\"$B$4\", Relation:=1, FormulaText:=\"10\"\n"
            "    SolverChange CellRef:=\"$B$4\", Relation:=3, FormulaText:=\"2\"\n"
            "    SolverIGGet ItemNumber:=4\n"
            "    SolverSOCPGet ItemNumber:=10\n"
            "    SolverIntGet ItemNumber:=1\n"
            "    SolverLimGet 9\n"
            "End Sub\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), [
            "SolverOptions\t0", "SolverAdd\t0", "SolverAdd\t0", "SolverAdd\t0", "solverlpoptions\t0",
            "SolverIntOptions\t0", "SolverGRGOptions\t0", "SolverEVOptions\t0", "SolverSOCPOptions\t0",
            "SolverIGOptions\t0", "SolverLimOptions\t0",
            "SolverGet\t4",
            'SolverGet\t{"Sheet1!$F$8:$F$10","10","","1"}',
            "SolverOKGet\tStandard LP/Quadratic",
            "SolverDelete\t0", "SolverChange\t0",
            "SolverIGGet\t5", "SolverSOCPGet\t1", "SolverIntGet\t2147483647",
            "SolverLimGet\tError 0x80070057",
        ])
        names = self.names_of(book)
        expected = {
            "solver_num": "=3",
            "solver_lhs2": "=Sheet1!$C$4:$D$4", "solver_rel2": "=4",
            "solver_lhs3": "=Sheet1!$B$4", "solver_rel3": "=3", "solver_rhs3": "=2",
            # a comment is a text constant, even when it looks like a formula
            "solver_con3": '="=at least ""one"""', "solver_cir3": "=1",
            "solver_tim": "=50", "solver_itr": "=2147483647",
            "solver_nod": "=2147483647", "solver_tol": "=0.001", "solver_cvg": "=0.0001",
            "solver_ssz": "=40", "solver_mrt": "=0.1", "solver_ipd": "=0", "solver_res": "=0.05",
            "solver_mni": "=30",
        }
        for name, text in expected.items():
            self.assertEqual(names.get(name), text, name)
        # The deleted constraint's old last position is gone whole; an integer constraint has no
        # right-hand side, and the one moved down did not inherit one.
        for name in ("solver_lhs4", "solver_rel4", "solver_rhs4", "solver_con4", "solver_rhs2", "solver_rsd"):
            self.assertNotIn(name, names)
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        lines = [line.split("\t") for line in out.splitlines()]
        self.assertEqual(lines[0][0], "Result 0", out)
        self.assertEqual(lines[1][-1], "1415")
        self.assertEqual([line[-1] for line in lines[2:]], ["2.5", "14", "29"])

    def test_misspelt_names_are_reported_with_their_line(self):
        self.register()
        for text, needle in (("SolverOptions MaxTime:=10\nSolverAdd CelRef:=\"$B$4\"\n", "macro.bas:2"),
                             ("SolverOptions MaxTime:=10\n\nSolverAdd2 CellRef:=\"$B$4\"\n", "macro.bas:3")):
            with self.subTest(text=text):
                rc, out, err, _ = self.run_script(text, save=False)
                self.assertEqual(rc, 2)
                self.assertIn(needle, err)
                self.assertEqual(out.splitlines(), ["SolverOptions\t0"])

    def test_bad_input_gets_the_documented_codes(self):
        self.register()
        rc, out, err, book = self.run_script(
            "SolverAdd CellRef:=\"$B$4,$D$4\", Relation:=1, FormulaText:=\"1\"\n"  # two areas: 1
            "SolverAdd CellRef:=\"$B$4\", Relation:=9, FormulaText:=\"1\"\n"        # relation: 2
            "SolverAdd CellRef:=\"$B$4:$D$4\", Relation:=1, FormulaText:=\"$F$8:$F$9\"\n"  # 2 cells: 3
            "SolverAdd CellRef:=\"$B$4\", Relation:=1\n"                            # no rhs: 3
            "SolverAdd CellRef:=\"$B$4\", Relation:=1, FormulaText:=1, Report:=2\n"  # report: 5
            "SolverAdd CellRef:=Array(1, 2)\n"                                      # no reference: 1
            "SolverIntOptions MaxSubproblems:=Array(1, 2)\n"                        # an array: 1
            "SolverIntOptions MaxIntegerSols:=5000000000\n"                         # beyond 32 bits: 2
            "SolverGet ItemNumber:=1, SheetName:=\"NoSuchSheet\"\n"
            "SolverDelete CellRef:=\"$A$1\"\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual([line.split("\t")[1] for line in out.splitlines()],
                         ["1", "2", "3", "3", "5", "1", "1", "2", "Error 0x80004002", "1"])
        names = self.names_of(book)
        self.assertEqual(names.get("solver_num"), "=1")  # nothing was added
        self.assertNotIn("solver_lhs2", names)


if __name__ == "__main__":
    MacroRoad.xlhost, EXAMPLES, MacroRoad.addin = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
