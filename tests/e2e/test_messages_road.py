"""What xlhost and the add-in say is what was done, on the road a user takes (Ambrel32.xll registered,
`xlhost register`, `solve`, `run` and `ui`):

- register and unregister, in turn on a fresh registry, name what each call changed;
- a solve through an add-in given only with --addin (not registered, so its COM side is not
  connected) fails and says to register it, rather than answer result 0 with the cells unsolved;
- a report made from a dialog script carries the day it was made;
- a paused solve's Show Trial Solution is answered as printed: Continue, its default button, which
  takes the solve to its optimum; Stop with --stop-at-pause or after Ctrl+C; in a dialog script as
  the script clicks, and Stop when the script ends at the pause;
- an objective that is an error value at the start point, which GRG moves away from, is named in a
  box that says the solve goes on, and the solve succeeds;
- an unusable solver_adj is refused with its name.

The LP: maximise x1 + ... + x5 with k * xk <= k (k = 1..5): the optimum is xk = 1, objective 5, and
the simplex engine needs one pivot a variable, more than the iteration limit of 2 allows.

    test_messages_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import datetime
import os
import signal
import subprocess
import sys
import unittest

import openpyxl

from test_interpreter_workbooks_road import with_table
from xlhost_road import RoadCase, write_book

MENU = "menu Ambre&lite..."
ITERATION_PAUSE = 'static 1141 "The maximum iteration limit was reached; continue anyway?"'


def lp_book(path, iterations=2):
    cells = {"G2": "=SUM(B2:F2)"}
    names = [("solver_adj", 0, "S!$B$2:$F$2"), ("solver_opt", 0, "S!$G$2"), ("solver_typ", 0, "1"),
             ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, "5"),
             ("solver_itr", 0, str(iterations))]
    for k, column in enumerate("BCDEF", 1):
        cells[f"{column}2"] = 0
        cells[f"B{3 + k}"], cells[f"C{3 + k}"] = f"={column}2*{k}", k
        names += [(f"solver_lhs{k}", 0, f"S!$B${3 + k}"), (f"solver_rel{k}", 0, "1"),
                  (f"solver_rhs{k}", 0, f"S!$C${3 + k}")]
    write_book(path, [("S", cells)], names)
    return path


class MessagesRoad(RoadCase):
    def lp(self, name="lp.xlsx", iterations=2):
        return lp_book(os.path.join(self.folder.name, name), iterations)

    def ui(self, book, lines, *options, expect_rc=0):
        script = os.path.join(self.folder.name, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        rc, out, err = self.run_xlhost("ui", book, script, *options)
        self.assertEqual(rc, expect_rc, err + out)
        return out, err

    # ---- register and unregister -------------------------------------------------------------------

    def test_register_and_unregister_say_what_each_did(self):
        steps = [("register", "registered and listed for start-up"),
                 ("register", "registered (listed for start-up already)"),
                 ("unregister", "unregistered and taken off the start-up list"),
                 ("unregister", "unregistered (it was not on the start-up list)"),
                 ("register", "registered and listed for start-up")]
        path = os.path.abspath(self.addin)
        for i, (command, said) in enumerate(steps):
            with self.subTest(step=i, command=command):
                rc, out, err = self.run_xlhost(command, self.addin)
                self.assertEqual((rc, out), (0, f"{said}: {path}\n"), err)
                with open(self.registry, encoding="utf-8") as f:
                    listed = sum(1 for line in f if line.startswith('"OPEN') and "Ambrel32.xll" in line)
                self.assertEqual(listed, 0 if said.startswith("unregistered") else 1)

    def test_a_solve_through_an_unregistered_addin_says_to_register_it(self):
        rc, out, err = self.run_xlhost("solve", self.lp(), "--addin", self.addin)
        self.assertEqual((rc, out), (2, ""), err)
        self.assertIn("its COM side is not connected: register it first with xlhost register", err)
        self.register()
        rc, out, err = self.run_xlhost("solve", self.lp(iterations=100))
        self.assertEqual((rc, self.solved(out)[0]), (0, 0), err + out)

    # ---- a report's date ---------------------------------------------------------------------------

    def test_a_report_made_from_a_dialog_script_is_dated_today(self):
        self.register()
        book = self.lp(iterations=100)
        saved = os.path.join(self.folder.name, "report.xlsx")
        before = datetime.datetime.now().replace(microsecond=0)
        self.ui(book, [MENU, "click Solve", "select Reports Answer", "click OK"], "--save", saved)
        after = datetime.datetime.now()
        stamp = openpyxl.load_workbook(saved)["Answer Report 1"]["A3"].value
        made = datetime.datetime.strptime(stamp.removeprefix("Report Created: "), "%m/%d/%Y %I:%M:%S %p")
        self.assertTrue(before <= made <= after, (before, stamp, after))

    # ---- the paused solve --------------------------------------------------------------------------

    def test_xlhost_solve_continues_at_a_limit_unless_asked_to_stop(self):
        self.register()
        book = self.lp()
        # (options, result, objective, the button printed under the dialog)
        cases = [((), 0, 5, "-> default button 1"),
                 (("--stop-at-pause",), 3, 2, "-> Stop button 1142")]
        for options, result, objective, pressed in cases:
            with self.subTest(options=options):
                rc, out, err = self.run_xlhost("solve", book, "--quiet", *options)
                self.assertEqual(rc, 0, err)
                got, values = self.solved(out)
                self.assertEqual(got, result, out)
                self.assertAlmostEqual(values["S!$G$2"], objective, places=9)
                self.assertEqual(err.count('dialog "Show Trial Solution"'), 1, err)
                self.assertIn(ITERATION_PAUSE, err)
                self.assertIn('button 1 "&Continue" default', err)
                self.assertIn(pressed, err)

    def test_a_dialog_script_answers_the_pause_as_it_clicks(self):
        self.register()
        book = self.lp()
        saved = os.path.join(self.folder.name, "continued.xlsx")
        out, _ = self.ui(book, [MENU, "click Solve", "click Continue", "click OK"], "--save", saved)
        pauses = [r for r in self.renderings(out, "Show Trial Solution") if r[0] == "open"]
        self.assertEqual(len(pauses), 1, out)
        self.assertIn(ITERATION_PAUSE, pauses[0][1])
        self.assertEqual(openpyxl.load_workbook(saved)["S"]["G2"].value, "=SUM(B2:F2)")
        rc, shown, err = self.run_xlhost("show", saved, "G2")
        self.assertEqual(shown.splitlines()[0].split("\t")[:2], ["S!G2", "5"], err)
        # A script that ends at the pause stops the solve: nothing runs on behind it.
        out, err = self.ui(book, [MENU, "click Solve"], expect_rc=2)
        self.assertIn("the script ended while a dialog is open", err)
        self.assertEqual(len(self.renderings(out, "Show Trial Solution")), 2, out)  # opened and closed once
        self.assertNotIn("Set Cell: 5", err)

    def test_ctrl_c_stops_a_solve_at_its_pause(self):
        # The evolutionary engine on a nonsmooth model with no limit near: only the break key ends it
        # soon. Minimise |x - 3| + |y - 5| over 0 <= x, y <= 10.
        self.register()
        book = os.path.join(self.folder.name, "evolutionary.xlsx")
        cells = {"B2": 0, "C2": 0, "D2": "=ABS(B2-3)+ABS(C2-5)", "E2": 10}
        names = [("solver_adj", 0, "S!$B$2:$C$2"), ("solver_opt", 0, "S!$D$2"), ("solver_typ", 0, "2"),
                 ("solver_eng", 0, "3"), ("solver_neg", 0, "1"), ("solver_num", 0, "1"),
                 ("solver_lhs1", 0, "S!$B$2:$C$2"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "S!$E$2"),
                 ("solver_tim", 0, "600"), ("solver_mni", 0, "600"), ("solver_nod", 0, "1000000000"),
                 ("solver_mip", 0, "1000000000")]
        write_book(book, [("S", cells)], names)
        p = subprocess.Popen([self.xlhost, "solve", book, "--registry", self.registry], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        try:
            seen = []
            for line in p.stderr:
                seen.append(line)
                if "Trial Solution" in line:
                    break
            os.kill(p.pid, signal.SIGINT)
            out, err = p.communicate(timeout=self.timeout)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        err = "".join(seen) + err
        self.assertEqual(p.returncode, 0, err)
        self.assertTrue(out.startswith("Result 6\tSolver stopped at user's request."), out)
        self.assertIn('static 1141 "Solver paused, current solution values displayed on worksheet."', err)
        self.assertIn("-> Stop button 1142", err)

    # ---- the start point ---------------------------------------------------------------------------

    def test_an_error_at_the_start_that_grg_moves_past_is_named_and_the_solve_goes_on(self):
        # Order cost: minimise 1000 * 5 / Q + Q * 2 / 2 over Q >= 1; Q starts blank, so 1000*5/Q is
        # #DIV/0!. The optimum by hand: Q = sqrt(2 * 1000 * 5 / 2) = sqrt(5000), cost 2 * sqrt(5000).
        self.register()
        book = os.path.join(self.folder.name, "order.xlsx")
        cells = {"C2": "=1000*5/B2+B2*2/2", "D2": 1}
        names = [("solver_adj", 0, "S!$B$2"), ("solver_opt", 0, "S!$C$2"), ("solver_typ", 0, "2"),
                 ("solver_eng", 0, "1"), ("solver_neg", 0, "1"), ("solver_num", 0, "1"),
                 ("solver_lhs1", 0, "S!$B$2"), ("solver_rel1", 0, "3"), ("solver_rhs1", 0, "S!$D$2")]
        write_book(book, [("S", cells)], names)
        rc, out, err = self.run_xlhost("solve", book, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertIn(result, (0, 1), out)  # found, or converged: both keep the point
        self.assertAlmostEqual(values["S!$C$2"], 2 * 5000 ** 0.5, places=4)
        self.assertIn("The objective cell $C$2 holds the error value #DIV/0! at the start point. The solve goes on "
                      "from there; if it ends on this error value, correct the cell's formula or the values it "
                      "uses and solve again.", err)

    # ---- solver_adj --------------------------------------------------------------------------------

    def test_an_unusable_solver_adj_is_named(self):
        self.register()
        # (what, solver_adj, solver_adj1 or None, the name at fault)
        cases = [("an empty intersection", "S!$B$4:$D$4 S!$F$1:$F$3", None, "solver_adj"),
                 ("areas on two sheets", "S!$B$4,T!$B$4", None, "solver_adj"),
                 ("a name defined as itself", "S!solver_adj", None, "solver_adj"),
                 ("a table column that is not there", "Items[Nope]", None, "solver_adj"),
                 # A second block that names nothing is a fault too, not the end of the blocks.
                 ("a second block that is an empty intersection", "S!$B$4", "S!$C$4:$D$4 S!$F$1:$F$3",
                  "solver_adj1")]
        for what, adj, second, faulty in cases:
            with self.subTest(what):
                book = os.path.join(self.folder.name, "adj.xlsx")
                cells = {"A1": "Item", "B1": "Qty", "A2": "a", "B2": 1, "B4": 1, "C4": 1, "D4": 1,
                         "E6": "=B4+C4+D4", "E7": "=B4", "F7": 5}
                names = [("solver_adj", 0, adj), ("solver_opt", 0, "S!$E$6"), ("solver_typ", 0, "1"),
                         ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, "1"),
                         ("solver_lhs1", 0, "S!$E$7"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "S!$F$7")]
                if second:
                    names.append(("solver_adj1", 0, second))
                write_book(book, [("S", cells), ("T", {"B4": 1})], names)
                with_table(book, "Items", "A1:B2", ["Item", "Qty"], False)
                rc, out, err = self.run_xlhost("solve", book, "--quiet")
                self.assertEqual(rc, 0, err)
                self.assertEqual(out.splitlines()[0], "Result 13\tError in model.  Please verify that all cells and "
                                 f"constraints are valid. The name {faulty} does not refer to one range of an open "
                                 "worksheet.")


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
