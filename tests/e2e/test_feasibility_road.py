"""The Feasibility report on the road a user takes: Ambrel32.xll registered, a macro solves an
infeasible LP and asks for "Feasibility" (constraints and bounds) or "Feasibility-Bounds"
(constraints only) in its finish line, run by `xlhost run`; the saved workbook is read back with
openpyxl and `xlhost show`. The listed set is checked against GLPK's verdict on every set of the
model's constraints and bounds (feasibility_glpk.json, written by make_feasibility_glpk.py): it is
infeasible, and dropping any member makes it feasible. Checked too: outline titles only over fully
listed blocks, the statuses and slacks, and the cells and names left as if no report had been asked.

    test_feasibility_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import json
import os
import sys
import unittest

import openpyxl

from test_macro_solve_road import cell_values, names_of
from xlhost_road import RoadCase, write_book

HERE = os.path.dirname(os.path.abspath(__file__))
RELATIONS = {"<=": 1, "=": 2, ">=": 3}


def column(k):
    return chr(ord("A") + k)


def feasibility_book(path, model):
    """Variables in row 2 (free), a zero-cost objective in row 3, the rows from row 5 with their value
    and limit, consecutive rows of one relation in one constraint; each bound a constraint on its
    variable cell against a number. Returns {item index: (cell text, relation)}."""
    n = model["variables"]
    used, limit = column(n + 1), column(n + 2)
    cells = {"A2": '="Point"', "A3": '="Cost"', f"{used}1": '="Used"', f"{limit}1": '="Limit"',
             f"{used}3": f"=0*B2"}
    for j in range(n):
        cells[f"{column(j + 1)}1"] = f'="x{j + 1}"'
        cells[f"{column(j + 1)}2"] = 1
    names = [("solver_adj", 0, f"Model!$B$2:${column(n)}$2"), ("solver_opt", 0, f"Model!${used}$3"),
             ("solver_typ", 0, "2"), ("solver_eng", 0, "2"), ("solver_neg", 0, "2")]
    items, blocks = {}, []
    for i, (label, coeffs, rel, rhs) in enumerate(model["rows"]):
        r = 5 + i
        cells[f"A{r}"] = f'="{label}"'
        for j, c in enumerate(coeffs):
            cells[f"{column(j + 1)}{r}"] = c
        cells[f"{used}{r}"] = f"=SUMPRODUCT(B{r}:{column(n)}{r},$B$2:${column(n)}$2)"
        cells[f"{limit}{r}"] = rhs
        items[i] = (f"${used}${r}", rel)
        if blocks and blocks[-1][1] == rel:
            blocks[-1][0].append(r)
        else:
            blocks.append(([r], rel))
    k = 0
    for rows, rel in blocks:
        k += 1
        names += [(f"solver_lhs{k}", 0, f"Model!${used}${rows[0]}:${used}${rows[-1]}"),
                  (f"solver_rel{k}", 0, str(RELATIONS[rel])),
                  (f"solver_rhs{k}", 0, f"Model!${limit}${rows[0]}:${limit}${rows[-1]}")]
    for b, (v, rel, value) in enumerate(model["bounds"]):
        k += 1
        names += [(f"solver_lhs{k}", 0, f"Model!${column(v + 1)}$2"), (f"solver_rel{k}", 0, str(RELATIONS[rel])),
                  (f"solver_rhs{k}", 0, repr(value))]
        items[len(model["rows"]) + b] = (f"${column(v + 1)}$2", rel)
    names.append(("solver_num", 0, str(k)))
    write_book(path, [("Model", cells)], names)
    return items


class FeasibilityRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()
        with open(os.path.join(HERE, "feasibility_glpk.json")) as f:
            self.models = json.load(f)

    def model(self, name):
        return next(m for m in self.models if m["name"] == name)

    def solve(self, book, finish, saved_name="out.xlsx"):
        out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True", f"SolverFinish KeepFinal:=1{finish}"],
                                         saved_name=saved_name)
        self.assertEqual(out, ["SolverSolve\t5", "SolverFinish\t0"], err)
        return saved

    def show(self, book, area):
        rc, out, err = self.run_xlhost("show", book, area)
        self.assertEqual(rc, 0, err)
        return cell_values(out), names_of(out)

    @staticmethod
    def listed(ws):
        """The report's rows from row 8 on: [(row, cell, formula, status, slack)], title rows apart."""
        rows, titles = [], []
        for r in range(8, 60):
            b, e = ws[f"B{r}"].value, ws[f"E{r}"].value
            if e is not None:
                rows.append((r, b, e, ws[f"F{r}"].value, ws[f"G{r}"].value))
            elif b is not None:
                titles.append((r, b))
        return rows, titles

    def mask_of(self, rows, items):
        mask = 0
        for _, cell, formula, _, _ in rows:
            relation = next(rel for rel in ("<=", ">=", "=") if formula.startswith(cell + rel))
            index = next(i for i, item in items.items() if item == (cell, relation))
            self.assertFalse(mask >> index & 1, f"{cell} listed twice")
            mask |= 1 << index
        return mask

    def assertIrreducibleInfeasible(self, model, mask, kept=0):
        infeasible = set(model["infeasible"])
        self.assertIn(mask | kept, infeasible, f"{model['name']}: listed set {mask:b} is feasible")
        for i in range(32):
            if mask >> i & 1:
                self.assertNotIn((mask & ~(1 << i)) | kept, infeasible,
                                 f"{model['name']}: {mask:b} without item {i} is still infeasible")

    def test_the_listed_set_with_bounds_is_infeasible_and_irreducible(self):
        for model in self.models:
            with self.subTest(model=model["name"]):
                book = os.path.join(self.folder.name, model["name"] + ".xlsx")
                items = feasibility_book(book, model)
                saved = self.solve(book, ', ReportDesc:=Array("Feasibility")')
                wb = openpyxl.load_workbook(saved)
                self.assertEqual(wb.sheetnames, ["Feasibility Report 1", "Model"])
                self.assertEqual(wb.active.title, "Model")
                ws = wb["Feasibility Report 1"]
                self.assertRegex(ws["A1"].value, r"^Microsoft Excel \S+ Feasibility Report$")
                self.assertEqual(ws["A2"].value, f"Worksheet: [{model['name']}.xlsx]Model")
                self.assertEqual(ws["A6"].value, "Constraints Which Make the Problem Infeasible")
                self.assertEqual([ws[f"{c}7"].value for c in "BCDEFG"],
                                 ["Cell", "Name", "Cell Value", "Formula", "Status", "Slack"])
                rows, titles = self.listed(ws)
                self.assertEqual(titles, [])
                self.assertIrreducibleInfeasible(model, self.mask_of(rows, items))
                for _, _, _, status, slack in rows:
                    self.assertIn(status, ("Violated", "Binding", "Not Binding"))
                    self.assertIsInstance(slack, (int, float))
                    if status == "Binding":
                        self.assertEqual(slack, 0)

    def test_without_bounds_the_rows_listed_conflict_with_all_bounds_kept(self):
        model = self.model("bounds-and-a-row")
        book = os.path.join(self.folder.name, "bounds.xlsx")
        items = feasibility_book(book, model)
        saved = self.solve(book, ', ReportDesc:=Array("Feasibility-Bounds")')
        ws = openpyxl.load_workbook(saved)["Feasibility Report 1"]
        self.assertEqual(ws["A6"].value,
                         "Constraints (not including Variable Bounds) Which Make the Problem Infeasible")
        rows, _ = self.listed(ws)
        mask = self.mask_of(rows, items)
        nrows = len(model["rows"])
        self.assertEqual(mask >> nrows, 0, "a bound is listed")
        all_bounds = ((1 << len(model["bounds"])) - 1) << nrows
        self.assertIrreducibleInfeasible(model, mask, kept=all_bounds)
        self.assertEqual([(cell, formula) for _, cell, formula, _, _ in rows], [("$D$5", "$D$5<=$E$5")])

    def test_outline_titles_only_fully_listed_blocks(self):
        # two-rows: the block Cap/Mix is listed in part (Cap), Need alone in full.
        model = self.model("two-rows")
        book = os.path.join(self.folder.name, "two-rows.xlsx")
        feasibility_book(book, model)
        saved = self.solve(book, ', ReportDesc:=Array("Feasibility"), OutlineReports:=True')
        rows, titles = self.listed(openpyxl.load_workbook(saved)["Feasibility Report 1"])
        self.assertEqual([(r, cell) for r, cell, _, _, _ in rows], [(8, "$D$5"), (10, "$D$7")])
        self.assertEqual(titles, [(9, "$D$7>=$E$7   ")])
        # three-blocks: A, B and C make one block, listed in full under its title; then Sum.
        model = self.model("three-blocks")
        book = os.path.join(self.folder.name, "three-blocks.xlsx")
        feasibility_book(book, model)
        saved = self.solve(book, ', ReportDesc:=Array("Feasibility"), OutlineReports:=True')
        rows, titles = self.listed(openpyxl.load_workbook(saved)["Feasibility Report 1"])
        self.assertEqual(titles, [(8, "$E$5:$E$7<=$F$5:$F$7   "), (13, "$E$8>=$F$8   ")])
        self.assertEqual([r for r, _, _, _, _ in rows], [9, 10, 11, 14])

    def test_cells_and_names_are_as_if_no_report_had_been_asked(self):
        model = self.model("equality")
        plain = os.path.join(self.folder.name, "plain.xlsx")
        feasibility_book(plain, model)
        _, names_before = self.show(plain, "A1")
        without = self.solve(plain, "", saved_name="without.xlsx")
        reported = self.solve(plain, ', ReportDesc:=Array("Feasibility")', saved_name="reported.xlsx")
        self.assertIn("Feasibility Report 1", openpyxl.load_workbook(reported).sheetnames)
        values_without, _ = self.show(without, "B2:C2")
        values_with, names_after = self.show(reported, "B2:C2")
        self.assertEqual(values_with, values_without)
        self.assertEqual(names_after, names_before)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
