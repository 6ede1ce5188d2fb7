#!/usr/bin/python3
"""Defining, solving and finishing a model by macro on the road a user takes: Ambrel32.xll
registered, a macro in the recorder's syntax run by `xlhost run` on a fresh copy of each example
workbook (reset, objective, goal, variable cells, constraints, engine and options, SolverSolve with
UserFinish:=True, SolverFinish), and `xlhost solve` on the same road. The optima are those of
examples/README.md, derived there by hand.

    test_macro_solve_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

EXAMPLES = None

# Each example: its model as recorder lines, where to read the objective and the variables, the
# known optimum, and the starting values of the variable cells.
MODELS = {
    "product-mix.xlsx": dict(
        define=['SolverOk SetCell:="$F$12", MaxMinVal:=1, ValueOf:=0, ByChange:="$B$4:$D$4", Engine:=2',
                'SolverAdd CellRef:="$E$8:$E$10", Relation:=1, FormulaText:="$F$8:$F$10"',
                'SolverOptions AssumeNonNeg:=True'],
        objective="F12", variables="B4:D4", optimum=1425, start=[10, 10, 10]),
    "blending.xlsx": dict(
        define=['SolverOk SetCell:="$F$12", MaxMinVal:=2, ByChange:="$B$4:$D$4", EngineDesc:="Standard LP/Quadratic"',
                'SolverAdd CellRef:="$E$4", Relation:=2, FormulaText:="$F$4"',
                'SolverAdd CellRef:="$E$8", Relation:=3, FormulaText:="$F$8"',
                'SolverAdd CellRef:="$E$9", Relation:=1, FormulaText:="$F$9"',
                'SolverLPOptions AssumeNonNeg:=True'],
        objective="F12", variables="B4:D4", optimum=31.25, start=None),
    "knapsack.xlsx": dict(
        define=['SolverOk SetCell:="$B$13", MaxMinVal:=1, ByChange:="$D$4:$D$9", Engine:=2',
                'SolverAdd CellRef:="$B$11", Relation:=1, FormulaText:="$B$12"',
                'SolverAdd CellRef:="$D$4:$D$9", Relation:=5',
                'SolverOptions AssumeNonNeg:=True, IntTolerance:=0'],
        objective="B13", variables="D4:D9", optimum=30, start=None),
    "portfolio.xlsx": dict(
        define=['SolverOk SetCell:="$B$11", MaxMinVal:=2, ByChange:="$B$4:$B$6", Engine:=1',
                'SolverAdd CellRef:="$B$8", Relation:=2, FormulaText:="1"',
                'SolverAdd CellRef:="$B$9", Relation:=3, FormulaText:="$B$10"',
                'SolverOptions AssumeNonNeg:=True, Precision:=0.000001'],
        objective="B11", variables="B4:B6", optimum=0.0097, start=None),
}


def cell_values(show_output):
    """The cell lines of `xlhost show` as a dict "A1" -> value text."""
    values = {}
    for line in show_output.splitlines():
        parts = line.split("\t")
        if len(parts) >= 2 and "!" in parts[0]:
            values[parts[0].split("!")[1]] = parts[1]
    return values


def names_of(show_output):
    return {p[0]: p[1] for p in (line.split("\t") for line in show_output.splitlines())
            if len(p) == 2 and p[0].startswith("solver_")}


class MacroSolveRoad(RoadCase):
    def fresh_copy(self, book):
        return self.copy_book(os.path.join(EXAMPLES, book))

    def run_lines(self, book, lines):
        out, _, saved = self.run_macro(book, lines)
        return out, saved

    def show(self, book, area):
        rc, out, err = self.run_xlhost("show", book, area)
        self.assertEqual(rc, 0, err)
        return cell_values(out)

    def test_each_example_reaches_its_known_optimum_and_restores_its_start(self):
        self.register()
        for book, model in MODELS.items():
            with self.subTest(book=book):
                source = self.fresh_copy(book)
                start = self.show(source, model["variables"])
                lines = ["SolverReset"] + model["define"] + ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1"]
                out, saved = self.run_lines(source, lines)
                self.assertEqual(out[0], "SolverReset\t0")
                self.assertTrue(all(line.endswith("\t0") for line in out), out)  # every call succeeded
                objective = float(self.show(saved, model["objective"])[model["objective"]])
                self.assertAlmostEqual(objective, model["optimum"], places=4)

                lines[-1] = "SolverFinish KeepFinal:=2"
                out, saved = self.run_lines(self.fresh_copy(book), lines)
                self.assertEqual(self.show(saved, model["variables"]), start)

    def test_relative_texts_that_read_in_both_styles_mean_their_a1_cells(self):
        # "C4" and "R2" are also R1C1 texts (column 4, row 2); a workbook in A1 style means the cells.
        self.register()
        book = os.path.join(self.folder.name, "both-styles.xlsx")
        write_book(book, [("Sheet1", {"C4": 0, "C5": 0, "R2": "=C4+2*C5", "D4": 3, "D5": 4})], [])
        out, saved = self.run_lines(book, [
            'SolverReset',
            'SolverOk SetCell:="R2", MaxMinVal:=1, ByChange:="C4:C5", Engine:=2',
            'SolverAdd CellRef:="C4", Relation:=1, FormulaText:="D4"',
            'SolverAdd CellRef:="C5", Relation:=1, FormulaText:="D5"',
            'SolverOptions AssumeNonNeg:=True',
            'SolverSolve UserFinish:=True', 'SolverFinish KeepFinal:=1'])
        self.assertTrue(all(line.endswith("\t0") for line in out), out)
        rc, shown, err = self.run_xlhost("show", saved, "C4:C5", "R2")
        self.assertEqual(rc, 0, err)
        names = names_of(shown)
        self.assertEqual((names["solver_opt"], names["solver_adj"], names["solver_lhs1"], names["solver_rhs1"],
                          names["solver_lhs2"]),
                         ("=Sheet1!$R$2", "=Sheet1!$C$4:$C$5", "=Sheet1!$C$4", "=Sheet1!$D$4", "=Sheet1!$C$5"))
        values = cell_values(shown)
        self.assertEqual((float(values["C4"]), float(values["C5"]), float(values["R2"])), (3.0, 4.0, 11.0))

    def test_the_macro_reset_leaves_an_empty_model_on_the_first_engine(self):
        self.register()
        out, saved = self.run_lines(self.fresh_copy("product-mix.xlsx"), ["SolverReset"])
        self.assertEqual(out, ["SolverReset\t0"])
        rc, shown, err = self.run_xlhost("show", saved)
        names = names_of(shown)
        for gone in ("solver_opt", "solver_adj", "solver_lhs1", "solver_rel1", "solver_rhs1"):
            self.assertNotIn(gone, names)
        self.assertEqual((names["solver_eng"], names["solver_lin"], names["solver_typ"], names["solver_num"]),
                         ("=1", "=2", "=1", "=0"))

    def test_solve_results_and_messages_on_the_xlhost_solve_road(self):
        self.register()
        rc, out, err = self.run_xlhost("solve", self.fresh_copy("product-mix.xlsx"))
        self.assertEqual(rc, 0, err)
        first = out.splitlines()[0].split("\t")
        self.assertEqual(first, ["Result 0",
                                 "Solver found a solution.  All constraints and optimality conditions are satisfied."])

    def test_too_many_variables_answer_8_before_any_engine_set_up(self):
        """225 variables for the LP engine (200 at most): refused at the begin-of-solve check, with the
        reason, and every variable cell keeps its value."""
        self.register()
        cells = {}
        for k in range(225):
            column = k % 15
            row = 1 + k // 15
            cells[f"{chr(ord('A') + column)}{row}"] = 1
        cells["Q1"] = "=SUM(A1:O15)"
        cells["Q2"] = 100
        book = os.path.join(self.folder.name, "large.xlsx")
        write_book(book, [("Sheet1", cells)], [
            ("solver_opt", 0, "Sheet1!$Q$1"), ("solver_typ", 0, "1"), ("solver_adj", 0, "Sheet1!$A$1:$O$15"),
            ("solver_num", 0, "1"), ("solver_lhs1", 0, "Sheet1!$Q$1"), ("solver_rel1", 0, "1"),
            ("solver_rhs1", 0, "Sheet1!$Q$2"), ("solver_eng", 0, "2"), ("solver_neg", 0, "1")])
        saved = os.path.join(self.folder.name, "after.xlsx")
        rc, out, err = self.run_xlhost("solve", book, "--save", saved)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines()[0].split("\t"), ["Result 8", "Too many adjustable cells."])
        values = self.show(saved, "A1:O15")
        self.assertEqual(len(values), 225)
        self.assertTrue(all(v == "1" for v in values.values()), values)

    def test_grg_takes_100_constraints_and_names_the_limit_at_101(self):
        """GRG's limit of 101 rows holds the objective and 100 constraints: minimise x^2 subject to
        x + k >= k for k = 1..n (optimum 0 at x = 0) solves with 100 constraint cells, and 101 are
        refused with the limit named."""
        self.register()
        for count, first_line in ((100, ["Result 0"]), (101, ["Result 8", "Too many constraints."])):
            with self.subTest(constraints=count):
                cells = {"A1": 3, "B1": "=A1*A1"}
                for k in range(1, count + 1):
                    cells[f"C{k}"], cells[f"D{k}"] = f"=A1+{k}", k
                book = os.path.join(self.folder.name, f"rows{count}.xlsx")
                write_book(book, [("Sheet1", cells)], [
                    ("solver_opt", 0, "Sheet1!$B$1"), ("solver_typ", 0, "2"), ("solver_adj", 0, "Sheet1!$A$1"),
                    ("solver_num", 0, "1"), ("solver_lhs1", 0, f"Sheet1!$C$1:$C${count}"), ("solver_rel1", 0, "3"),
                    ("solver_rhs1", 0, f"Sheet1!$D$1:$D${count}"), ("solver_eng", 0, "1"), ("solver_neg", 0, "1")])
                rc, out, err = self.run_xlhost("solve", book)
                self.assertEqual(rc, 0, err)
                self.assertEqual(out.splitlines()[0].split("\t")[:len(first_line)], first_line, out)

    def test_a_sheet_without_a_model_answers_13_after_the_message(self):
        self.register()
        book = os.path.join(self.folder.name, "empty.xlsx")
        write_book(book, [("Sheet1", {"A1": 1})], [])
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines()[0].split("\t")[0], "Result 13")
        self.assertIn("No model defined.", err)

    def test_the_results_dialog_without_a_solve_answers_minus_1_and_shows_nothing(self):
        self.register()
        source = self.fresh_copy("product-mix.xlsx")
        start = self.show(source, "B4:D4")
        # Before any solve there is no result to show or finish: no "Solver found a solution.";
        # SolverFinish keeps nothing and answers 0 as before. After a solve the dialog shows its result.
        out, err, saved = self.run_macro(source, [
            "SolverFinishDialog", "SolverFinishDialog KeepFinal:=2, ReportArray:=Array(1)", "SolverFinish KeepFinal:=2",
            "SolverSolve UserFinish:=True", "SolverFinishDialog KeepFinal:=1"])
        self.assertEqual(out, ["SolverFinishDialog\t-1", "SolverFinishDialog\t-1", "SolverFinish\t0",
                               "SolverSolve\t0", "SolverFinishDialog\t0"])
        self.assertEqual(err.count('dialog "Solver Results"'), 1, err)
        self.assertIn("Solver found a solution.", err)
        self.assertNotEqual(self.show(saved, "B4:D4"), start)
        self.assertEqual(self.show(saved, "F12"), {"F12": "1425"})

    def test_bad_arguments_are_answered_without_a_solve(self):
        self.register()
        source = self.fresh_copy("product-mix.xlsx")
        start = self.show(source, "B4:D4")
        out, saved = self.run_lines(source, [
            'SolverOk SetCell:="$F$12", MaxMinVal:=7',
            'SolverOk Engine:=9',
            'SolverOk EngineDesc:="No such engine", Engine:=1',
            'SolverSolve UserFinish:="perhaps"',
            'SolverFinish KeepFinal:=1, ReportArray:="1"',
            'SolverFinish KeepFinal:=1, ReportDesc:=5',
            'SolverModel DesiredModel:=6',
            'SolverModelCheck Transformed:="maybe"'])
        self.assertEqual(out, ["SolverOk\t2", "SolverOk\t5", "SolverOk\t6", "SolverSolve\tError 0x8000FFFF", "SolverFinish\t2",
                               "SolverFinish\t4", "SolverModel\t5", "SolverModelCheck\t1"])
        self.assertEqual(self.show(saved, "B4:D4"), start)

    def test_the_dialogs_recording_replayed_leaves_the_same_names(self):
        """The Solver Parameters dialog resets the model and defines a new one; the macro text it
        records, run on a fresh copy, leaves the names the dialog left. Two spellings differ and are
        read alike: the dialog stores an empty comment as one blank, writes report flags of 1 that a
        macro leaves out (1 is what a missing flag reads as), and keeps the keyword of an integer
        constraint as its right-hand side, which no reader uses."""
        self.register()
        script = os.path.join(self.folder.name, "ui.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "answer OK", "click 1018", "type 1008 $F$12", "click 1010",
                               "type 1031 $B$4:$D$4", "click &Add", "type 1029 $E$8:$E$10", "select 1026 <=",
                               "type 1030 $F$8:$F$10", "click &Add", "type 1029 $B$4", "select 1026 int",
                               "click OK", "click Close"]) + "\n")
        by_dialog = os.path.join(self.folder.name, "dialog.xlsx")
        rc, out, err = self.run_xlhost("ui", self.fresh_copy("product-mix.xlsx"), script, "--save", by_dialog)
        self.assertEqual(rc, 0, err)
        recorded = [line[len("record "):] for line in out.splitlines() if line.startswith("record ")]
        self.assertEqual(recorded[0], "SolverReset")
        self.assertEqual(len(recorded), 4, recorded)
        replayed_out, by_macro = self.run_lines(self.fresh_copy("product-mix.xlsx"), recorded)
        self.assertTrue(all(line.endswith("\t0") for line in replayed_out), replayed_out)

        def normalised(book):
            rc, shown, err = self.run_xlhost("show", book)
            names = {k: ('=""' if v == '=" "' else v) for k, v in names_of(shown).items()}
            keyword_rows = {k[len("solver_rel"):] for k, v in names.items() if k.startswith("solver_rel") and v in ("=4", "=5", "=6")}
            return {k: v for k, v in names.items()
                    if not ((k == "solver_vir" or k.startswith("solver_cir")) and v == "=1")
                    and not (k.startswith("solver_rhs") and k[len("solver_rhs"):] in keyword_rows)}
        self.maxDiff = None
        self.assertEqual(sorted(normalised(by_macro).items()), sorted(normalised(by_dialog).items()))

        # And both solve alike: without non-negativity the least profit does not converge (4).
        results = [self.run_xlhost("solve", book)[1].splitlines()[0] for book in (by_macro, by_dialog)]
        self.assertEqual(results[0], results[1])
        self.assertTrue(results[0].startswith("Result 4\t"), results[0])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
