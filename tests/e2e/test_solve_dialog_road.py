#!/usr/bin/python3
"""Solving from the Solver Parameters dialog on the road a user takes: Ambrel32.xll registered, its
menu item clicked by xlhost ui, Solve pressed and the Solver Results dialog answered. Checked: the
result message, the values kept or restored in the saved workbook (the optima of examples/README.md),
the recorder's lines and their replay through xlhost run, the solve without integer constraints and
the name solver_rlx, and Save Scenario's messages.

  test_solve_dialog_road.py XLHOST EXAMPLES ADDIN"""
import os
import shutil
import sys
import unittest

import openpyxl

from test_macro_solve_road import cell_values
from xlhost_road import RoadCase, write_book

EXAMPLES = None
MENU = "menu Ambre&lite..."
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."
INFEASIBLE = "Solver could not find a feasible solution."


class SolveDialogRoad(RoadCase):
    maxDiff = None
    def setUp(self):
        super().setUp()
        self.register()

    def ui(self, lines, book="product-mix.xlsx"):
        source = os.path.join(self.folder.name, book)
        shutil.copy(os.path.join(EXAMPLES, book), source)
        return self.ui_on(lines, source)

    def ui_on(self, lines, source, expect_rc=0):
        script = os.path.join(self.folder.name, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            # The boxes these scripts meet are checked by their text and take their default button.
            f.write("\n".join(["answer default"] + list(lines)) + "\n")
        saved = os.path.join(self.folder.name, "saved.xlsx")
        rc, out, err = self.run_xlhost("ui", source, script, "--save", saved)
        self.assertEqual(rc, expect_rc, err + out)
        return out, saved

    def show(self, book, area):
        rc, out, err = self.run_xlhost("show", book, area)
        self.assertEqual(rc, 0, err)
        return cell_values(out)

    def names(self, book):
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return {p[0]: p[1] for p in (line.split("\t") for line in out.splitlines()) if len(p) == 2}

    # ----- the main road -----

    def test_keep_gives_the_optimum_and_the_recording_replays_to_the_same_values(self):
        out, saved = self.ui([MENU, "click Solve", "click OK"])
        results = self.renderings(out, "Solver Results")[0][1]
        self.assertIn(f'static 1154 "{FOUND}"', results)
        self.assertAlmostEqual(float(self.show(saved, "F12")["F12"]), 1425, places=6)
        records = self.records(out)
        self.assertTrue(records[0].startswith("SolverOK "), records)
        self.assertTrue(records[1].startswith("SolverLPOptions "), records)
        self.assertEqual(records[-2:], ["SolverSolve", "SolverFinish KeepFinal:=1"])

        # The recording, run as a macro on a fresh copy, reaches the same values.
        source = os.path.join(self.folder.name, "replay-source.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), source)
        macro = os.path.join(self.folder.name, "recorded.bas")
        with open(macro, "w", encoding="utf-8") as f:
            f.write("Sub Recorded()\n" + "".join("    " + r + "\n" for r in records) + "End Sub\n")
        replayed = os.path.join(self.folder.name, "replayed.xlsx")
        rc, _, err = self.run_xlhost("run", source, macro, "--save", replayed)
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.show(replayed, "B4:F12"), self.show(saved, "B4:F12"))

    def test_restore_and_cancel_give_back_the_starting_values(self):
        start = self.show(os.path.join(EXAMPLES, "product-mix.xlsx"), "B4:D4")
        cases = [
            ("restore", ["click 1002", "click OK"], "SolverFinish KeepFinal:=2"),
            ("cancel closes both dialogs", ["click Cancel"], "SolverSolve"),
        ]
        for name, answer, last_record in cases:
            with self.subTest(name):
                out, saved = self.ui([MENU, "click Solve"] + answer)
                self.assertEqual(self.show(saved, "B4:D4"), start)
                self.assertEqual(self.records(out)[-1], last_record)

    def test_the_return_box_keeps_the_parameters_dialog_open(self):
        out, saved = self.ui([MENU, "click Solve", "click 1128", "click OK", "click Solve", "click OK", "click Close"])
        # The box carries to the second solve, which leaves the dialog open too (closed by Close).
        self.assertEqual(len(self.renderings(out, "Solver Results")), 4)
        second_open = self.renderings(out, "Solver Results")[2][1]
        self.assertIn('check 1128 "R&eturn to Solver Parameters Dialog" checked', second_open)

    # ----- solving without the integer constraints -----

    INTEGER_INFEASIBLE = [MENU, "click &Add", "type 1029 $B$11", "select 1026 =", "type 1030 14.5", "click OK"]

    def test_an_infeasible_integer_model_offers_the_relaxed_solve_once(self):
        out, saved = self.ui(self.INTEGER_INFEASIBLE + ["click Solve", "click 1003", "click OK", "click OK"],
                             "knapsack.xlsx")
        first, second = self.renderings(out, "Solver Results")[0][1], self.renderings(out, "Solver Results")[2][1]
        self.assertIn(f'static 1154 "{INFEASIBLE}"', first)
        self.assertIn('radio 1003 "Solve &Without Integer Constraints"', first)
        self.assertIn('radio 1003 "Solve &Without Integer Constraints" hidden', second)
        self.assertIn(f'static 1154 "{FOUND}"', second)
        self.assertEqual(self.names(saved).get("solver_rlx"), "=0")
        self.assertAlmostEqual(float(self.show(saved, "B11")["B11"]), 14.5, places=6)

    def test_cancel_after_the_relaxed_solve_still_puts_solver_rlx_back(self):
        out, saved = self.ui(self.INTEGER_INFEASIBLE + ["click Solve", "click 1003", "click OK", "click Cancel"],
                             "knapsack.xlsx")
        self.assertEqual(self.names(saved).get("solver_rlx"), "=0")

    # ----- Save Scenario -----

    def test_save_scenario_messages(self):
        out, _ = self.ui([MENU, "click Solve", "click 1130", "click OK", "type 1184 best", "click OK",
                          "click 1130", "type 1184 best", "click OK", "click Cancel", "click OK"])
        self.assertEqual(self.boxes(out), [
            'message box "Ambrel V7.0": Scenario Name cannot be empty. -> OK',
            'message box "Ambrel V7.0": Scenario Name must be unique. -> OK',
        ])


    def test_a_model_beyond_the_engines_limits_shows_the_begin_of_solve_status(self):
        """225 variables for the LP engine (200 at most): Solver Results tells the status 8 text and
        every variable cell keeps its value."""
        cells = {f"{chr(ord('A') + k % 15)}{1 + k // 15}": 1 for k in range(225)}
        cells.update({"Q1": "=SUM(A1:O15)", "Q2": 100})
        book = os.path.join(self.folder.name, "large.xlsx")
        write_book(book, [("Sheet1", cells)], [
            ("solver_opt", 0, "Sheet1!$Q$1"), ("solver_typ", 0, "1"), ("solver_adj", 0, "Sheet1!$A$1:$O$15"),
            ("solver_num", 0, "1"), ("solver_lhs1", 0, "Sheet1!$Q$1"), ("solver_rel1", 0, "1"),
            ("solver_rhs1", 0, "Sheet1!$Q$2"), ("solver_eng", 0, "2"), ("solver_neg", 0, "1")])
        out, saved = self.ui_on([MENU, "click Solve", "click OK"], book)
        self.assertIn('static 1154 "Too many adjustable cells."', self.renderings(out, "Solver Results")[0][1])
        values = self.show(saved, "A1:O15")
        self.assertEqual(len(values), 225)
        self.assertTrue(all(v == "1" for v in values.values()), values)

    def test_with_solver_rlx_already_one_the_choice_is_not_offered_and_the_name_stays(self):
        # "Solve Without Integer Constraints" of the LP options writes solver_rlx = 1; the model is
        # infeasible also without its integer constraints.
        out, saved = self.ui([MENU, "click Options", "tab Integer", "click 1088", "click OK", "click &Add",
                              "type 1029 $B$11", "select 1026 >=", "type 1030 100", "click OK",
                              "click Solve", "click OK"], "knapsack.xlsx")
        results = self.renderings(out, "Solver Results")
        self.assertEqual(len(results), 2, out)  # shown once, opened and closed
        self.assertIn(f'static 1154 "{INFEASIBLE}"', results[0][1])
        self.assertIn('radio 1003 "Solve &Without Integer Constraints" hidden', results[0][1])
        self.assertEqual(self.names(saved).get("solver_rlx"), "=1")

    def test_solver_rep_one_disables_the_report_list(self):
        # "Bypass Solver Reports" of the LP options writes solver_rep = 1.
        out, saved = self.ui([MENU, "click Options", "click 1096", "click OK", "click Solve", "click OK"])
        self.assertEqual(self.names(saved).get("solver_rep"), "=1")
        shown = self.renderings(out, "Solver Results")[0][1]
        listed = [line for line in shown if line.startswith("list 1044")]
        self.assertEqual(len(listed), 1, shown)
        self.assertTrue(listed[0].endswith(" disabled"), listed)
        self.assertEqual(self.boxes(out), [])
        self.assertEqual(self.records(out)[-1], "SolverFinish KeepFinal:=1")
        # Without it the engine's reports are offered.
        out, _ = self.ui([MENU, "click Solve", "click OK"])
        listed = [line for line in self.renderings(out, "Solver Results")[0][1] if line.startswith("list 1044")]
        self.assertEqual(listed, ['list 1044 items "Answer" "Sensitivity" "Limits"'])

    def test_reports_chosen_in_solver_results_are_written_and_the_model_sheet_stays_active(self):
        """Answer and Limits picked in the list: both sheets written, the model sheet still active,
        the kept optimum as without reports; the recorder's finish line names the keep choice only."""
        out, saved = self.ui([MENU, "click Solve", "select 1044 Answer", "select 1044 Limits", "click OK"])
        self.assertIn(f'static 1154 "{FOUND}"', self.renderings(out, "Solver Results")[0][1])
        wb = openpyxl.load_workbook(saved)
        self.assertIn("Answer Report 1", wb.sheetnames)
        self.assertIn("Limits Report 1", wb.sheetnames)
        self.assertNotIn("Sensitivity Report 1", wb.sheetnames)
        model = openpyxl.load_workbook(os.path.join(EXAMPLES, "product-mix.xlsx")).active.title
        self.assertEqual(wb.active.title, model)
        self.assertAlmostEqual(float(self.show(saved, "F12")["F12"]), 1425, places=6)
        self.assertEqual(self.records(out)[-1], "SolverFinish KeepFinal:=1")

    def test_an_infeasible_model_offers_the_feasibility_reports_and_writes_the_one_chosen(self):
        # The product mix asked for more profit than its optimum: an infeasible LP.
        out, saved = self.ui([MENU, "click &Add", "type 1029 $F$12", "select 1026 >=", "type 1030 2000",
                              "click OK", "click Solve", "select 1044 Feasibility", "click OK"])
        results = self.renderings(out, "Solver Results")[0][1]
        self.assertIn(f'static 1154 "{INFEASIBLE}"', results)
        listed = [line for line in results if line.startswith("list 1044")]
        self.assertEqual(listed, ['list 1044 items "Feasibility" "Feasibility-Bounds"'])
        self.assertIn("Feasibility Report 1", openpyxl.load_workbook(saved).sheetnames)

    # ----- Show Trial Solution -----

    SHOW_ITERATIONS = [MENU, "click Options", "click 1066", "click OK", "click Solve"]
    PAUSED = "Solver paused, current solution values displayed on worksheet."

    def pauses(self, out):
        return [r for r in self.renderings(out, "Show Trial Solution") if r[0] == "open"]

    def continue_to_the_end(self, first):
        """Runs the portfolio with iteration results shown, `first` answering the first pause and
        Continue every later one; the script's lines and how many pauses there were."""
        continues = ["click Continue", "wait 100"] * 12
        source = os.path.join(self.folder.name, "portfolio.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "portfolio.xlsx"), source)
        # Once the run ends the next Continue finds Solver Results in front and the script stops there.
        out, _ = self.ui_on(self.SHOW_ITERATIONS + first + continues, source, expect_rc=2)
        return len(self.pauses(out))

    def test_continue_reaches_the_optimum_and_each_pause_shows_the_pause_text(self):
        n = self.continue_to_the_end(["key Escape", "click Continue", "wait 100"])
        self.assertGreaterEqual(n, 2)
        # Escape leaves the dialog open; Continue at every pause reaches the optimum.
        out, saved = self.ui(self.SHOW_ITERATIONS + ["key Escape"] + ["click Continue", "wait 100"] * n +
                             ["click OK"], "portfolio.xlsx")
        pauses = self.pauses(out)
        self.assertEqual(len(pauses), n)
        for _, controls in pauses:
            self.assertIn(f'static 1141 "{self.PAUSED}"', controls)
        self.assertIn(f'static 1154 "{FOUND}"', self.renderings(out, "Solver Results")[0][1])
        self.assertAlmostEqual(float(self.show(saved, "B11")["B11"]), 0.0097, places=4)

    def test_stop_ends_with_result_6_and_restart_runs_again(self):
        start = self.show(os.path.join(EXAMPLES, "portfolio.xlsx"), "B4:B6")
        out, saved = self.ui(self.SHOW_ITERATIONS + ["click Stop", "wait 100", "click 1002", "click OK"],
                             "portfolio.xlsx")
        self.assertEqual(len(self.pauses(out)), 1)
        self.assertIn('static 1154 "Solver stopped at user\'s request. All constraints are satisfied."',
                      self.renderings(out, "Solver Results")[0][1])
        self.assertEqual(self.show(saved, "B4:B6"), start)
        # A restart at the first pause runs the whole search again: as many pauses after it as a run
        # that never restarts has in all.
        plain = self.continue_to_the_end(["click Continue", "wait 100"])
        restarted = self.continue_to_the_end(["click Restart", "wait 100"])
        self.assertEqual(restarted, plain + 1)

    def test_the_iteration_limit_asks_to_continue(self):
        out, _ = self.ui([MENU, "click Options", "type 1076 1", "click OK", "click Solve", "click Stop", "wait 100",
                          "click OK"], "portfolio.xlsx")
        pauses = self.pauses(out)
        self.assertEqual(len(pauses), 1)
        self.assertIn('static 1141 "The maximum iteration limit was reached; continue anyway?"', pauses[0][1])
        self.assertIn('static 1154 "Stop chosen when the maximum iteration limit was reached. All constraints are '
                      'satisfied."', self.renderings(out, "Solver Results")[0][1])

    def test_the_integer_search_limits_read_by_the_engine(self):
        """The evolutionary engine asks about subproblems and feasible solutions, the others about
        integer subproblems; Stop ends the run with the limit's result."""
        evolutionary = ["select 1013 Standard Evolutionary", "click Options", "tab Limits"]
        cases = [("LP, Max Subproblems 1", ["click Options", "tab Integer", "type 1091 1"],
                  "The maximum number of integer subproblems was reached; continue anyway?",
                  "Stop chosen when the maximum number of integer subproblems was reached."),
                 ("evolutionary, Max Subproblems 1", evolutionary + ["type 1084 1"],
                  "The maximum number of subproblems was reached; continue anyway?",
                  "Stop chosen when the maximum number of subproblems was reached."),
                 ("evolutionary, Max Feasible Sols 1", evolutionary + ["type 1085 1"],
                  "The maximum number of feasible solutions was reached; continue anyway?",
                  "Stop chosen when the maximum number of feasible solutions was reached.")]
        for name, options, asked, stopped in cases:
            with self.subTest(name):
                out, _ = self.ui([MENU] + options + ["click OK", "click Solve", "click Stop", "wait 100", "click OK"],
                                 "knapsack.xlsx")
                pauses = self.pauses(out)
                self.assertEqual(len(pauses), 1, out)
                self.assertIn(f'static 1141 "{asked}"', pauses[0][1])
                message = [c for c in self.renderings(out, "Solver Results")[0][1] if c.startswith("static 1154")]
                self.assertTrue(message and message[0].startswith(f'static 1154 "{stopped}'), message)

    def test_save_scenario_from_the_trial_dialog(self):
        out, _ = self.ui(self.SHOW_ITERATIONS + ["click 1130", "type 1184 trial", "click OK",
                                                 "click Stop", "wait 100",
                                                 # The name is now in use.
                                                 "click 1130", "type 1184 trial", "click OK", "click Cancel",
                                                 "click OK"], "portfolio.xlsx")
        self.assertEqual(self.boxes(out), ['message box "Ambrel V7.0": Scenario Name must be unique. -> OK'])
        # The trial dialog came back after the scenario was saved, and its Stop was answered.
        self.assertEqual(len(self.pauses(out)), 1)
        self.assertIn('static 1154 "Solver stopped at user\'s request. All constraints are satisfied."',
                      self.renderings(out, "Solver Results")[0][1])

    def test_a_scenario_holds_at_most_32_changing_cells(self):
        def book(name, blocks):
            cells = {f"A{r}": 1 for r in range(1, 41)}
            cells.update({f"B{r}": 1 for r in range(1, 41)})
            cells.update({"D1": "=SUM(A1:B40)", "D2": 5})
            path = os.path.join(self.folder.name, name)
            write_book(path, [("Sheet1", cells)], [
                ("solver_opt", 0, "Sheet1!$D$1"), ("solver_typ", 0, "1"), ("solver_adj", 0, blocks),
                ("solver_num", 0, "1"), ("solver_lhs1", 0, "Sheet1!$D$1"), ("solver_rel1", 0, "1"),
                ("solver_rhs1", 0, "Sheet1!$D$2"), ("solver_eng", 0, "2"), ("solver_neg", 0, "1")])
            return path
        save = ["click 1130", "type 1184 mine", "click OK"]
        too_many = 'message box "Ambrel V7.0": Too many adjustable cells. A scenario can have no more than 32 ' \
                   'adjustable cells. -> OK'
        unique = 'message box "Ambrel V7.0": Scenario Name must be unique. -> OK'
        cases = [("33 cells", "Sheet1!$A$1:$A$33", save + ["click Cancel", "click OK"], [too_many]),
                 ("33 in two blocks", "Sheet1!$A$1:$A$20,Sheet1!$B$1:$B$13", save + ["click Cancel", "click OK"],
                  [too_many]),
                 # Saved: the same name a second time is refused.
                 ("32 cells", "Sheet1!$A$1:$A$32", save + save + ["click Cancel", "click OK"], [unique]),
                 ("32 in two blocks", "Sheet1!$A$1:$A$20,Sheet1!$B$1:$B$12", save + save + ["click Cancel", "click OK"],
                  [unique])]
        for name, blocks, steps, told in cases:
            with self.subTest(name):
                out, _ = self.ui_on([MENU, "click Solve"] + steps, book(name.replace(" ", "-") + ".xlsx", blocks))
                self.assertEqual(self.boxes(out), told)

    # ----- the Options command -----

    def test_options_shows_each_engines_dialog_and_what_ok_records_replays_to_the_same_names(self):
        engines = [("Standard GRG Nonlinear", "GRG Nonlinear Solver Options", "SolverGRGOptions "),
                   ("Standard LP/Quadratic", "LP/Quadratic Solver Options", "SolverLPOptions "),
                   ("Standard Evolutionary", "Evolutionary Solver Options", "SolverEVOptions ")]
        for engine, title, recorded in engines:
            with self.subTest(engine):
                out, saved = self.ui([MENU, f"select 1013 {engine}", "click Options", "type 1075 50",
                                      "type 1076 250", "click OK", "click Close"])
                self.assertTrue(self.renderings(out, title), out)
                names = self.names(saved)
                self.assertEqual((names["solver_tim"], names["solver_itr"]), ("=50", "=250"))
                options = [r for r in self.records(out) if r.startswith(recorded)]
                self.assertTrue(options and "MaxTime:=50, Iterations:=250" in options[0], self.records(out))

                # The recording replayed on a fresh copy leaves the same option names.
                source = os.path.join(self.folder.name, "replay-source.xlsx")
                shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), source)
                macro = os.path.join(self.folder.name, "recorded.bas")
                with open(macro, "w", encoding="utf-8") as f:
                    f.write("Sub Recorded()\n" + "".join("    " + r + "\n" for r in self.records(out)) + "End Sub\n")
                replayed = os.path.join(self.folder.name, "replayed.xlsx")
                rc, _, err = self.run_xlhost("run", source, macro, "--save", replayed)
                self.assertEqual(rc, 0, err)
                again = self.names(replayed)
                model = ("solver_adj", "solver_lhs", "solver_rhs", "solver_rel", "solver_num", "solver_opt",
                         "solver_typ", "solver_val", "solver_ver", "solver_var", "solver_con", "solver_cir")
                options = lambda found: {k: v for k, v in found.items()
                                         if k.startswith("solver_") and not k.startswith(model)}
                # (The dialog also writes the model-level names of a new model, which the replay leaves out.)
                replayed_options = options(again)
                self.assertIn("solver_tim", replayed_options)
                self.assertEqual(replayed_options, {k: names.get(k) for k in replayed_options})

                # Reopened, the dialog shows what is stored; Cancel changes nothing.
                script = os.path.join(self.folder.name, "reopen.txt")
                with open(script, "w", encoding="utf-8") as f:
                    f.write("\n".join([MENU, "click Options", "click Cancel", "click Close"]) + "\n")
                resaved = os.path.join(self.folder.name, "resaved.xlsx")
                rc, out, err = self.run_xlhost("ui", saved, script, "--save", resaved)
                self.assertEqual(rc, 0, err + out)
                self.assertIn('edit 1075 "50"', self.renderings(out, title)[0][1])
                self.assertEqual(self.names(resaved)["solver_tim"], "=50")

    # ----- unattended runs -----

    def test_an_unattended_trial_pause_answers_its_default_continue_or_stop_when_asked(self):
        source = os.path.join(self.folder.name, "portfolio.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "portfolio.xlsx"), source)
        macro = os.path.join(self.folder.name, "step.bas")
        with open(macro, "w", encoding="utf-8") as f:
            f.write("Sub Step()\n    SolverOptions StepThru:=True\n    SolverSolve UserFinish:=True\n"
                    "    SolverFinish KeepFinal:=1\nEnd Sub\n")
        saved = os.path.join(self.folder.name, "stepped.xlsx")
        # Continue at every pause: the run goes on to the optimum.
        rc, out, err = self.run_xlhost("run", source, macro, "--save", saved)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines()[1], "SolverSolve\t0", out)
        pauses = err.count('dialog "Show Trial Solution"')
        self.assertGreaterEqual(pauses, 2, err)
        self.assertEqual(err.count("-> default button 1\n"), pauses, err)
        self.assertAlmostEqual(float(self.show(saved, "B11")["B11"]), 0.0097, places=4)
        # Asked to stop: the first pause ends the run.
        rc, out, err = self.run_xlhost("run", source, macro, "--stop-at-pause")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines()[1], "SolverSolve\t6", out)
        self.assertEqual(err.count('dialog "Show Trial Solution"'), 1, err)
        self.assertIn("-> Stop button 1142", err)

if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
