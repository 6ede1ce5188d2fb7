"""Reports that count and range truly, on the roads a user takes (Ambrel32.xll registered; macro and
object lines through `xlhost run`, solves through `xlhost solve`, the dialogs through `xlhost ui`;
saved workbooks read back with openpyxl):

- the Sensitivity report of Beale's degenerate LP writes 1E+30 where a cost or a right side may move
  without limit, never a huge finite amount; every amount is checked by solving again with the
  cost or right side moved (a second solve is the independent truth);
- the Answer report's Iterations after branch and bound and after a multistart run counts what
  was done (> 0) and equals the run's statistics (Engine.Stat.Iterations);
- SolverFinish asked for a report the engine's list does not offer skips it and answers 0, as
  docs/macros.md says;
- a report made through the dialogs is dated on the 12-hour clock before its AM or PM, and its
  progress line ends at 100% done.

    test_report_counts_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import re
import sys
import unittest

import openpyxl

from xlhost_road import RoadCase, find_row, write_book

HERE = os.path.dirname(os.path.abspath(__file__))
INF = 1e30
EXAMPLES = None
COLUMNS = "BCDE"

# min c.x subject to A1.x <= 0, A2.x <= 0, x6 <= 1 and x >= 0 over (x4, x5, x6, x7).
# Beale's cycling example: by hand the optimum is -1/20 at x4 = 1/25, x6 = 1 (row 2 binds with
# dual price -3/2, the cap on x6 with -1/20; row 1 is slack by 3/100).
# The same form with the coefficients of a later textbook: by hand the optimum is -5/4 at x4 = 1,
# x6 = 1 (row 2 binds with dual price -3/2, the cap with -5/4; the reduced costs of x5 and x7 are
# 20 - 18 = 2 and 6 + 9/2 = 21/2).
BEALE = {
    "Beale": {"c": [-0.75, 150, -0.02, 6], "rows": [[0.25, -60, -0.04, 9], [0.5, -90, -0.02, 3]],
              "optimum": -0.05, "point": [0.04, 0, 1, 0]},
    "textbook": {"c": [-0.75, 20, -0.5, 6], "rows": [[0.25, -8, -1, 9], [0.5, -12, -0.5, 3]],
                 "optimum": -1.25, "point": [1, 0, 1, 0]},
}
# The interpreter's road the dialogs choose.
INTERPRETER = [("solver_int", 0, "1"), ("solver_dia", 0, "5")]


def degenerate_book(path, model, costs=None, right_sides=(0, 0, 1), options=()):
    """The LP on sheet Model as a user lays it out: variables in B2:E2 under their labels, costs in
    row 3, each row's coefficients in rows 4 and 5 with SUMPRODUCT in G and its right side in H;
    the cap on x6 is the row G6 = D2 <= H6."""
    costs = model["c"] if costs is None else costs
    cells = {"A2": '="x"', "A3": '="Cost"', "A4": '="Row 1"', "A5": '="Row 2"', "A6": '="Cap"'}
    for j, x in enumerate(COLUMNS):
        cells[f"{x}1"] = f'="x{j + 4}"'
        cells[f"{x}2"] = 0
        cells[f"{x}3"] = costs[j]
        for i, row in enumerate(model["rows"]):
            cells[f"{x}{4 + i}"] = row[j]
    cells["G3"] = "=SUMPRODUCT(B3:E3,$B$2:$E$2)"
    cells["G4"] = "=SUMPRODUCT(B4:E4,$B$2:$E$2)"
    cells["G5"] = "=SUMPRODUCT(B5:E5,$B$2:$E$2)"
    cells["G6"] = "=D2"
    for i, rhs in enumerate(right_sides):
        cells[f"H{4 + i}"] = rhs
    names = [("solver_adj", 0, "Model!$B$2:$E$2"), ("solver_opt", 0, "Model!$G$3"), ("solver_typ", 0, "2"),
             ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, "3"), *options]
    for i in range(3):
        names += [(f"solver_lhs{i + 1}", 0, f"Model!$G${4 + i}"), (f"solver_rel{i + 1}", 0, "1"),
                  (f"solver_rhs{i + 1}", 0, f"Model!$H${4 + i}")]
    write_book(path, [("Model", cells)], names)


def multistart_book(path, options=()):
    """min (x^2 - 4)^2 + (y^2 - 1)^2 + x/10 over the box [-3, 3]^2 by GRG from several starts: four
    local minima near (+-2, +-1), the global ones near x = -2."""
    names = [("solver_adj", 0, "Model!$B$2:$C$2"), ("solver_opt", 0, "Model!$D$2"), ("solver_typ", 0, "2"),
             ("solver_eng", 0, "1"), ("solver_neg", 0, "2"), ("solver_num", 0, "2"), ("solver_msl", 0, "1"),
             ("solver_rsd", 0, "7"),
             ("solver_lhs1", 0, "Model!$B$2:$C$2"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "3"),
             ("solver_lhs2", 0, "Model!$B$2:$C$2"), ("solver_rel2", 0, "3"), ("solver_rhs2", 0, "-3"), *options]
    write_book(path, [("Model", {"A2": '="Point"', "B2": 1, "C2": 1, "D2": "=(B2^2-4)^2+(C2^2-1)^2+0.1*B2"})], names)


def integer_book(path, options=()):
    """max 8x + 5y over integers with x + y <= 6 and 9x + 5y <= 45: the relaxation's optimum
    (3.75, 2.25) is not integral, and branching finds (5, 0) with 40 (by hand: x = 4 allows y <= 1.8,
    so 42 is out of reach; x = 5 gives 40)."""
    names = [("solver_adj", 0, "Model!$B$2:$C$2"), ("solver_opt", 0, "Model!$F$3"), ("solver_typ", 0, "1"),
             ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, "3"),
             ("solver_lhs1", 0, "Model!$F$5"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "6"),
             ("solver_lhs2", 0, "Model!$F$6"), ("solver_rel2", 0, "1"), ("solver_rhs2", 0, "45"),
             ("solver_lhs3", 0, "Model!$B$2:$C$2"), ("solver_rel3", 0, "4"), ("solver_rhs3", 0, '"integer"'),
             *options]
    write_book(path, [("Model", {"B2": 0, "C2": 0, "F3": "=8*B2+5*C2", "F5": "=B2+C2", "F6": "=9*B2+5*C2"})], names)


class ReportCountsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def solve(self, book):
        """(result, objective, point) of an xlhost solve."""
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values["Model!$G$3"], [values[f"Model!${x}$2"] for x in COLUMNS]

    # ---- ranging of a degenerate LP ------------------------------------------------------------

    def sensitivity(self, book):
        """The Sensitivity report's rows: ({variable: (final, reduced, coefficient, increase,
        decrease)}, {constraint: (final, price, right side, increase, decrease)})."""
        out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True",
                                                "SolverFinish KeepFinal:=1, ReportArray:=Array(2)"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = openpyxl.load_workbook(saved)["Sensitivity Report 1"]
        tables = []
        for title in ("Adjustable Cells", "Constraints"):
            first, rows = find_row(ws, title) + 3, {}
            for r in range(first, ws.max_row + 1):
                if not str(ws[f"B{r}"].value).startswith("$"):
                    break
                rows[ws[f"B{r}"].value] = tuple(ws[f"{c}{r}"].value for c in "DEFGH")
            tables.append(rows)
        return tables

    def test_beale_degenerate_lp_ranges_are_unlimited_where_a_second_solve_finds_no_limit(self):
        for name, model in BEALE.items():
            for road, options in (("recalculation", []), ("interpreter", INTERPRETER)):
                with self.subTest(model=name, road=road):
                    book = self.path(f"{name}-{road}.xlsx")
                    degenerate_book(book, model, options=options)
                    variables, constraints = self.sensitivity(book)
                    for cell, row in {**variables, **constraints}.items():
                        for amount in row[3:]:
                            # 1E+30 or a true amount of this small model; nothing in between.
                            self.assertTrue(amount >= INF or abs(amount) < 1e3, f"{cell}: {row}")
                    finals = [variables[f"${x}$2"][0] for x in COLUMNS]
                    for got, want in zip(finals, model["point"]):
                        self.assertAlmostEqual(got, want, delta=1e-9)
                    # The cap on x6 binds: its cost may fall without limit, x6 stays at 1.
                    self.assertEqual(variables["$D$2"][4], INF, variables["$D$2"])
            with self.subTest(model=name, check="second solves"):
                self.check_by_solving_again(name, model, variables, constraints)

    @staticmethod
    def probes(increase, decrease):
        """The changes that probe an allowable increase and decrease: 90% of a finite amount, 1000
        where the report says unlimited."""
        return [sign * (1000 if amount >= INF else 0.9 * amount) for sign, amount in ((1, increase), (-1, decrease))]

    def check_by_solving_again(self, name, model, variables, constraints):
        """Each amount against a second solve: within a finite amount (90% of it) the point stays
        and the objective moves by the change times the point's value (a cost) or by the change
        times the shadow price (a right side); an unlimited amount is probed by a change of 1000."""
        book = self.path(f"{name}-base.xlsx")
        degenerate_book(book, model)
        result, objective, point = self.solve(book)
        self.assertEqual(result, 0)
        self.assertAlmostEqual(objective, model["optimum"], delta=1e-9)
        moves = []  # (what, costs, right sides, the objective expected, the point kept or None)
        for j, x in enumerate(COLUMNS):
            _, _, cost, increase, decrease = variables[f"${x}$2"]
            self.assertAlmostEqual(cost, model["c"][j], delta=1e-12)
            for delta in self.probes(increase, decrease):
                costs = list(model["c"])
                costs[j] += delta
                moves.append((f"cost of {x}2 moved by {delta:g}", costs, [0, 0, 1], objective + delta * point[j], point))
        for i, cell in enumerate(("$G$4", "$G$5", "$G$6")):
            _, price, rhs, increase, decrease = constraints[cell]
            self.assertAlmostEqual(rhs, [0, 0, 1][i], delta=1e-12)
            for delta in self.probes(increase, decrease):
                right_sides = [0, 0, 1]
                right_sides[i] += delta
                moves.append((f"right side of {cell} moved by {delta:g}", model["c"], right_sides,
                               objective + price * delta, None))
        for k, (what, costs, right_sides, want, kept) in enumerate(moves):
            moved = self.path(f"{name}-moved-{k}.xlsx")
            degenerate_book(moved, model, costs=costs, right_sides=right_sides)
            result, got, at = self.solve(moved)
            self.assertEqual(result, 0, what)
            self.assertAlmostEqual(got, want, delta=1e-7 * max(1, abs(got)), msg=what)
            for a, b in zip(at, kept or []):
                self.assertAlmostEqual(a, b, delta=1e-7, msg=what)
        # Beyond the cap's cost increase x6 no longer pays: the point leaves the cap.
        _, _, _, increase, _ = variables["$D$2"]
        costs = list(model["c"])
        costs[2] += 1.1 * increase
        beyond = self.path(f"{name}-beyond.xlsx")
        degenerate_book(beyond, model, costs=costs)
        self.assertLess(self.solve(beyond)[2][2], 1 - 1e-6)

    # ---- iterations ----------------------------------------------------------------------------

    def test_answer_report_iterations_count_every_subproblem_and_local_solve(self):
        cases = [("branch and bound", lambda p, o: self.copy_book(os.path.join(EXAMPLES, "knapsack.xlsx"), p), []),
                 ("branch and bound", integer_book, []),
                 ("branch and bound", integer_book, INTERPRETER),
                 ("multistart", multistart_book, []),
                 ("multistart", multistart_book, INTERPRETER)]
        for k, (kind, make, options) in enumerate(cases):
            with self.subTest(kind=kind, case=k):
                book = self.path(f"counts-{k}.xlsx")
                make(book, options)
                script = self.path("objects.bas")
                with open(script, "w", encoding="utf-8") as f:
                    f.write("\n".join(['Set p = CreateObject("Ambrel32.Problem")', "p.Init", "p.Solver.Optimize",
                                       "Print p.Solver.OptimizeStatus", "Set s = p.Engine.Stat",
                                       "Print s.Iterations, s.Subproblems", 'p.Solver.Report , "Answer"']) + "\n")
                saved = self.path(f"counts-{k}-out.xlsx")
                rc, out, err = self.run_xlhost("run", book, script, "--save", saved)
                self.assertEqual(rc, 0, err)
                status, stats = out.splitlines()
                self.assertIn(int(status), (0, 17) if kind == "multistart" else (0,), out)
                iterations, subproblems = (int(t) for t in stats.split("\t"))
                self.assertGreater(subproblems, 1, stats)  # several subproblems or local solves
                self.assertGreater(iterations, 0, stats)
                ws = openpyxl.load_workbook(saved)["Answer Report 1"]
                self.assertEqual(ws["A7"].value, f"Iterations: {iterations}")
                self.assertEqual(ws["A8"].value, f"Subproblems: {subproblems}")

    # ---- SolverFinish and reports not offered -------------------------------------------------

    def test_solver_finish_skips_a_report_not_offered_and_answers_as_documented(self):
        with open(os.path.join(HERE, "..", "..", "docs", "macros.md"), encoding="utf-8") as f:
            docs = " ".join(f.read().split())
        self.assertIn("is skipped without a message: a skipped report is no failure and leaves the result 0.", docs)
        integer = self.path("integer.xlsx")
        integer_book(integer)
        lp = self.path("lp.xlsx")
        degenerate_book(lp, BEALE["Beale"])
        cases = [(integer, 'ReportDesc:=Array("Sensitivity")', []),
                 (integer, 'ReportDesc:=Array("Answer", "Limits")', ["Answer Report 1"]),
                 (integer, "ReportArray:=Array(9, 1)", ["Answer Report 1"]),  # no ninth report in the list
                 (lp, 'ReportDesc:=Array("Population", "Sensitivity")', ["Sensitivity Report 1"])]
        for book, finish, sheets in cases:
            with self.subTest(book=os.path.basename(book), finish=finish):
                out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True", f"SolverFinish KeepFinal:=1, {finish}"])
                self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
                wb = openpyxl.load_workbook(saved)
                self.assertEqual(wb.sheetnames, sheets + ["Model"])
                self.assertNotIn("message box", err)
                if book == integer:
                    self.assertEqual([wb["Model"][f"{c}2"].value for c in "BC"], [5, 0])  # kept

    # ---- the dialogs' road: date and status line ---------------------------------------------

    def test_reports_from_the_dialogs_are_dated_on_the_12_hour_clock_and_their_progress_ends_at_100(self):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        script = self.path("ui.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "click Solve", "select 1044 Answer", "select 1044 Sensitivity",
                               "click OK"]) + "\n")
        saved = self.path("ui.xlsx")
        rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
        self.assertEqual(rc, 0, err + out)
        wb = openpyxl.load_workbook(saved)
        stamp = re.compile(r"^Report Created: (\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d) (AM|PM)$")
        for title in ("Answer Report 1", "Sensitivity Report 1"):
            created = wb[title]["A3"].value
            match = stamp.match(created)
            self.assertIsNotNone(match, created)
            self.assertIn(int(match.group(4)), range(1, 13), created)  # the 12-hour clock
        # Each report's progress line: its last words say it is complete.
        lines = err.splitlines()
        for text in ("Forming Answer Report... ", "Forming Sensitivity Report... "):
            shown = [line for line in lines if line.startswith(text)]
            self.assertTrue(shown, err)
            self.assertEqual(shown[-1], text + "100% done.", err)
        self.assertEqual(lines[-1], "Forming Sensitivity Report... 100% done.", err)


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
