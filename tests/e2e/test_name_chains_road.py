#!/usr/bin/python3
"""Chains of defined names, each naming the next, on the road a user takes: the product mix whose
profit is =SUMPRODUCT(Chain_0,B5:D5) with Chain_0 = Chain_1, ..., Chain_19 = Sheet1!$B$4:$D$4 is
recalculated when its quantities change (xlhost run) and solved by simplex and GRG on the
interpreter road and the recalculation road; a chain one name longer than the spreadsheet follows
(33 names) is #REF! in the cell and gives the same result on both roads. A SolverOk macro line whose
ByChange is the chain's first name keeps that name in solver_adj, itself a name: the chain may then
be one name shorter than in a formula (31), and SolverOk refuses a longer one (32 or 33) with 4,
leaving the model as it was, rather than write a model the solve cannot read. Checking that, it
leaves every name of the user's as it was, its own spelling or not: a user's solver_probe at sheet or
workbook level, and the cells that use it, are untouched by a refused and an accepted SolverOk and
after a save.

    test_name_chains_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import re
import sys
import unittest
import zipfile

from xlhost_road import RoadCase
from test_interpreter_road import with_options

EXAMPLES = None

# The roads as the Solver Parameters dialog writes them (solver_int 1, solver_dia 5) and the
# recalculation road.
INTERPRETER = [("solver_int", "1"), ("solver_dia", "5")]
RECALCULATION = [("solver_int", "2"), ("solver_mda", "1"), ("solver_dia", "1")]
SIMPLEX, GRG = "2", "1"

# The product mix by hand: wood 4x + 3y + 5z <= 200, labour 2x + 2y + 3z <= 120, finishing
# x + 2y + z <= 60, profit 20x + 25y + 35z. At (0, 15, 30) labour and finishing bind (30 + 90,
# 30 + 30) and wood has 5 to spare; their prices 45/4 and 5/4 (2a + 2b = 25, 3a + b = 35) are not
# negative and make tables cost 2a + b = 23.75 > 20: optimal, 1425 (= 120a + 60b). The start
# (10, 10, 10) gives 800.
OPTIMUM = 1425
DEEPEST = 32  # names the spreadsheet follows from a formula


def chained(source, target, names, profit="SUMPRODUCT(Chain_0,B5:D5)"):
    """The product mix with its profit E5 read through a chain of `names` workbook names."""
    with zipfile.ZipFile(source) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    book = parts["xl/workbook.xml"].decode("utf-8")
    chain = "".join(f'<definedName name="Chain_{k}">Chain_{k + 1}</definedName>' for k in range(names - 1))
    chain += f'<definedName name="Chain_{names - 1}">Sheet1!$B$4:$D$4</definedName>'
    parts["xl/workbook.xml"] = book.replace("<definedNames>", "<definedNames>" + chain, 1).encode("utf-8")
    sheet = parts["xl/worksheets/sheet1.xml"].decode("utf-8")
    written = "<f>SUMPRODUCT($B$4:$D$4,B5:D5)</f>"
    assert written in sheet
    parts["xl/worksheets/sheet1.xml"] = sheet.replace(written, f"<f>{profit}</f>", 1).encode("utf-8")
    with zipfile.ZipFile(target, "w") as z:
        for n, data in parts.items():
            z.writestr(n, data)
    return target


class NameChainsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, names, *profit):
        return chained(os.path.join(EXAMPLES, "product-mix.xlsx"),
                       os.path.join(self.folder.name, f"chain{names}.xlsx"), names, *profit)

    def solve(self, book, road, engine):
        """xlhost solve's output on the road with the engine, and the saved book's path."""
        path = with_options(book, os.path.join(self.folder.name, "road.xlsx"), road + [("solver_eng", engine)])
        saved = os.path.join(self.folder.name, "solved.xlsx")
        rc, out, err = self.run_xlhost("solve", path, "--quiet", "--save", saved)
        self.assertEqual(rc, 0, err)
        return out, saved

    def shown(self, book, cell):
        rc, out, err = self.run_xlhost("show", book, cell)
        self.assertEqual(rc, 0, err)
        return out.splitlines()[0].split("\t")[1]

    def test_a_chain_of_names_is_recalculated_when_its_cells_change(self):
        # B4 = 100 with C4 = D4 = 10: 100 * 20 + 10 * 25 + 10 * 35 = 2600. The chain of 33 names
        # is #REF! before and after.
        for names, before, after in ((20, "800", "2600"), (DEEPEST, "800", "2600"), (DEEPEST + 1, "#REF!", "#REF!")):
            with self.subTest(names=names):
                lines, err, _ = self.run_macro(self.book(names), [
                    'Print Range("E5").Text',
                    'Range("B4").Value = 100',
                    "Application.Calculate",
                    'Print Range("E5").Text, Range("F12").Text'])
                self.assertEqual(lines[0].strip(), before, err)
                self.assertEqual(lines[1].split(), [after, after], err)

    def test_the_product_mix_through_twenty_names_is_solved_on_both_roads(self):
        book = self.book(20)
        for road_name, road in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
            for engine_name, engine in (("simplex", SIMPLEX), ("GRG", GRG)):
                with self.subTest(road=road_name, engine=engine_name):
                    out, saved = self.solve(book, road, engine)
                    result, values = self.solved(out)
                    self.assertEqual(result, 0, out)
                    self.assertAlmostEqual(values["Sheet1!$F$12"], OPTIMUM, places=4, msg=out)
                    for cell, x in (("B4", 0), ("C4", 15), ("D4", 30)):
                        self.assertAlmostEqual(values[f"Sheet1!${cell[0]}${cell[1:]}"], x, places=4, msg=out)
                    # The saved book shows the profit the chain gives at the solution.
                    self.assertAlmostEqual(float(self.shown(saved, "Sheet1!E5")), OPTIMUM, places=4)

    def test_a_chain_past_the_depth_gives_the_same_error_on_both_roads(self):
        # The profit is #REF! at the start: the same refusal, naming the objective, on both roads.
        book = self.book(DEEPEST + 1)
        for engine_name, engine in (("simplex", SIMPLEX), ("GRG", GRG)):
            with self.subTest(engine=engine_name):
                outputs = [self.solve(book, road, engine)[0] for road in (INTERPRETER, RECALCULATION)]
                self.assertTrue(outputs[0].startswith("Result 12\t"), outputs[0])
                self.assertIn("Objective\tSheet1!$F$12\t#REF!", outputs[0])
                self.assertEqual(outputs[0], outputs[1])

    def test_the_interpreter_computes_a_chain_past_the_depth_as_ref(self):
        # Where the chain is #REF!, IFERROR makes the objective the wood used instead, at most
        # the 200 available (reached at (0, 0, 40): labour 120, finishing 40); 32 names still give
        # the profit. The interpreter computes the chain itself once the start point is past: had
        # it followed the 33 names, it would stop at the profit's optimum (0, 15, 30), where the
        # wood used is 195.
        profit = "IFERROR(SUMPRODUCT(Chain_0,B5:D5),SUMPRODUCT($B$4:$D$4,B8:D8))"
        for names, optimum in ((DEEPEST, OPTIMUM), (DEEPEST + 1, 200)):
            book = self.book(names, profit)
            for road_name, road in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
                for engine_name, engine in (("simplex", SIMPLEX), ("GRG", GRG)):
                    with self.subTest(names=names, road=road_name, engine=engine_name):
                        out, _ = self.solve(book, road, engine)
                        result, values = self.solved(out)
                        if road_name == "interpreter" and engine_name == "simplex":
                            # IFERROR of the variables is non-smooth to the interpreter's structure,
                            # which refuses it for the simplex engine whatever solver_dia holds.
                            self.assertEqual(result, 7, out)
                            continue
                        self.assertEqual(result, 0, out)
                        self.assertAlmostEqual(values["Sheet1!$F$12"], optimum, places=4, msg=out)

    def test_solver_ok_takes_a_chain_as_the_variable_cells_only_as_deep_as_the_solve_reads_it(self):
        # solver_adj = Chain_0 reaches the cells through one name more than the chain. Refused,
        # SolverOk leaves the book's own model (the same product mix), which the solve then solves;
        # the profit is written without the chain, so that it is a number at every depth.
        define = 'SolverOk SetCell:="$F$12", MaxMinVal:=1, ByChange:="Chain_0", Engine:=2'
        for names, accepted in ((DEEPEST - 1, 0), (DEEPEST, 4), (DEEPEST + 1, 4)):
            for road_name, road in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
                with self.subTest(names=names, road=road_name):
                    book = with_options(self.book(names, "SUMPRODUCT($B$4:$D$4,B5:D5)"),
                                        os.path.join(self.folder.name, "road.xlsx"), road)
                    lines, err, saved = self.run_macro(book, [define, "SolverSolve UserFinish:=True",
                                                              'Print Range("F12").Value'])
                    self.assertEqual(lines, [f"SolverOk\t{accepted}", "SolverSolve\t0", str(OPTIMUM)], err)
                    adj = [line for line in self.run_xlhost("show", saved, "solver_adj")[1].splitlines()
                           if line.startswith("solver_adj\t")]
                    self.assertEqual(adj, ["solver_adj\t=Chain_0" if accepted == 0 else "solver_adj\t=Sheet1!$B$4:$D$4"])
                    # The add-in's scratch name is gone again.
                    self.assertNotIn("solver_probe", self.run_xlhost("show", saved, "solver_adj")[1])


def user_names(book, keys):
    """The defined-name elements of the saved book whose names are among `keys`, as written, and
    the names that begin with solver_probe."""
    with zipfile.ZipFile(book) as z:
        xml = z.read("xl/workbook.xml").decode("utf-8")
    elements = re.findall(r'<definedName name="([^"]*)"[^>]*>[^<]*</definedName>', xml)
    found = sorted(m.group(0) for m in re.finditer(r'<definedName name="([^"]*)"[^>]*>[^<]*</definedName>', xml)
                   if m.group(1) in keys)
    return found, sorted(n for n in elements if n.lower().startswith("solver_probe"))


class UserNamesKeptRoad(RoadCase):
    """A user's own name spelled as the add-in might spell a scratch name of its own: SolverOk
    checks its ByChange without touching it. Z1 = 42 and Y1 = 7; H1 =solver_probe*2 is 84 through
    the sheet's solver_probe (Sheet1!$Z$1) or the workbook's solver_probe on Z1, and the sheet's name
    hides the workbook's (on Y1) where both exist. H2 =SUM(Qty) with Qty naming solver_probe1, which
    names $B$4:$D$4 (10 each): 30."""

    REFUSED = 'SolverOk SetCell:="$F$12", MaxMinVal:=1, ByChange:="$B$4:$D$4", Engine:=9'
    ACCEPTED = 'SolverOk SetCell:="$F$12", MaxMinVal:=1, ByChange:="$B$4:$D$4", Engine:=2'
    SHEET = 'ActiveSheet.Names.Add Name:="solver_probe", RefersTo:="=Sheet1!$Z$1"'
    SHEET_HIDDEN = 'ActiveSheet.Names.Add Name:="solver_probe", RefersTo:="=Sheet1!$Z$1", Visible:=False'
    BOOK = 'ActiveWorkbook.Names.Add Name:="solver_probe", RefersTo:="=Sheet1!$Z$1"'
    BOOK_HIDDEN = 'ActiveWorkbook.Names.Add Name:="solver_probe", RefersTo:="=Sheet1!$Z$1", Visible:=False'
    BOOK_ON_Y1 = 'ActiveWorkbook.Names.Add Name:="solver_probe", RefersTo:="=Sheet1!$Y$1"'
    # solver_probe1 as the user's own name and one cell using solver_probe2, which nothing defines.
    CHAIN = ['ActiveWorkbook.Names.Add Name:="solver_probe1", RefersTo:="=Sheet1!$B$4:$D$4"',
             'ActiveWorkbook.Names.Add Name:="Qty", RefersTo:="=solver_probe1"']

    def setUp(self):
        super().setUp()
        self.register()

    def book(self, definitions):
        lines = ['Range("Z1").Value = 42', 'Range("Y1").Value = 7', *definitions,
                 'Range("H1").Formula = "=solver_probe*2"', 'Range("H2").Formula = "=SUM(Qty)"',
                 'Range("H3").Formula = "=solver_probe2"', 'Print Range("H1").Text, Range("H2").Text, Range("H3").Text']
        lines_out, err, saved = self.run_macro(os.path.join(EXAMPLES, "product-mix.xlsx"), lines,
                                               saved_name="user-names.xlsx")
        return lines_out[0].split("\t"), saved

    def test_solver_ok_leaves_the_users_solver_probe_and_its_cells_as_they_were(self):
        keys = ("solver_probe", "solver_probe1", "Qty")
        cases = (
            ("sheet", [self.SHEET]), ("sheet, hidden", [self.SHEET_HIDDEN]), ("workbook", [self.BOOK]),
            ("workbook, hidden", [self.BOOK_HIDDEN]), ("both", [self.BOOK_ON_Y1, self.SHEET]),
            ("both, hidden", [self.BOOK_ON_Y1, self.SHEET_HIDDEN]),
            ("chain, sheet", [self.SHEET] + self.CHAIN), ("chain, workbook", [self.BOOK] + self.CHAIN),
        )
        for label, definitions in cases:
            with self.subTest(names=label):
                before, book = self.book(definitions)
                chain = len(definitions) > 2
                shown = ["84", "30" if chain else "#NAME?", "#NAME?"]
                self.assertEqual(before, shown)
                names_before, _ = user_names(book, keys)
                self.assertEqual(len(names_before), len(definitions))
                lines, err, saved = self.run_macro(book, [
                    self.REFUSED, 'Print Range("H1").Text, Range("H2").Text, Range("H3").Text',
                    self.ACCEPTED, 'Print Range("H1").Text, Range("H2").Text, Range("H3").Text'])
                self.assertEqual(lines, ["SolverOk\t5", "\t".join(shown), "SolverOk\t0", "\t".join(shown)], err)
                # Saved and opened again: the same names, no scratch name among them, the same cells.
                self.assertEqual(user_names(saved, keys), user_names(book, keys))
                again, err, _ = self.run_macro(saved, ['Print Range("H1").Text, Range("H2").Text, Range("H3").Text'],
                                               saved_name="again.xlsx")
                self.assertEqual(again, ["\t".join(shown)], err)

    def test_a_chain_through_the_users_solver_probe_is_taken_as_before(self):
        # Qty names the sheet's solver_probe, which names $B$4:$D$4: solver_adj -> Qty -> solver_probe
        # is three names, well within the depth, and the solve reads the product mix's variables.
        for scope in ("ActiveSheet", "ActiveWorkbook"):
            with self.subTest(scope=scope):
                before, book = self.book([
                    f'{scope}.Names.Add Name:="solver_probe", RefersTo:="=Sheet1!$B$4:$D$4"',
                    'ActiveWorkbook.Names.Add Name:="Qty", RefersTo:="=solver_probe"'])
                # H1 doubles a row of three at row 1: #VALUE!, as the sheet computes it.
                self.assertEqual(before, ["#VALUE!", "30", "#NAME?"])
                lines, err, saved = self.run_macro(book, [
                    'SolverOk SetCell:="$F$12", MaxMinVal:=1, ByChange:="Qty", Engine:=9',
                    'Print Range("H2").Text',
                    'SolverOk SetCell:="$F$12", MaxMinVal:=1, ByChange:="Qty", Engine:=2',
                    'Print Range("H2").Text', "SolverSolve UserFinish:=True", 'Print Range("F12").Value'])
                self.assertEqual(lines, ["SolverOk\t5", "30", "SolverOk\t0", "30", "SolverSolve\t0", str(OPTIMUM)],
                                 err)
                self.assertEqual(user_names(saved, ("solver_probe", "Qty")), user_names(book, ("solver_probe", "Qty")))


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
