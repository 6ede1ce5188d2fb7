#!/usr/bin/python3
"""Saving a model into cells and loading it back by macro, on the road a user takes: Ambrel32.xll
registered, `SolverSave`, `SolverReset` and `SolverLoad` in the recorder's syntax run by `xlhost run`
on a fresh copy of each example workbook, in both forms, then solved to the known optimum of
examples/README.md. A model saved under "," decimals and ";" lists loads under "." and the
reverse. The recalculation of a saved classic-form workbook by Gnumeric's ssconvert is kept as data
(saved_model_ssconvert.tsv, made by make_saved_model_ssconvert.py) and compared here.

    test_save_load_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase

EXAMPLES = None
HERE = os.path.dirname(os.path.abspath(__file__))

# Each example: the objective cell, its known optimum and the places of the saved cells.
MODELS = {
    "product-mix.xlsx": dict(objective="F12", optimum=1425),
    "blending.xlsx": dict(objective="F12", optimum=31.25),
    "knapsack.xlsx": dict(objective="B13", optimum=30),
    "portfolio.xlsx": dict(objective="B11", optimum=0.0097),
}

FORMS = {
    "classic": (['SolverSave SaveArea:="$Z$1"'], ['SolverLoad LoadArea:="$Z$1:$Z$30"']),
    "function": (['SolverSave SaveArea:="$Z$1", Format:=2, ModelName:="Plan"'],
                 ['SolverLoad LoadArea:="", Merge:=False, Format:=2, ModelName:="plan"']),
}


def parse_show(output):
    cells, names = {}, {}
    for line in output.splitlines():
        parts = line.split("\t")
        if len(parts) >= 2 and "!" in parts[0]:
            cells[parts[0].split("!")[1]] = parts[1:]
        elif len(parts) == 2 and (parts[0].startswith("solver_") or parts[0].startswith("coin_")):
            names[parts[0]] = parts[1]
    return cells, names


def model_names(names):
    """The model's own names, spelled alike: an empty comment, a report flag of 1 and the keyword
    right side of relations 4 to 8 are left out (a missing one reads the same)."""
    keyword_rows = {k[len("solver_rel"):] for k, v in names.items() if k.startswith("solver_rel") and v not in ("=1", "=2", "=3")}
    out = {}
    for key, value in names.items():
        if not any(key.startswith(p) for p in ("solver_opt", "solver_typ", "solver_adj", "solver_num", "solver_lhs",
                                               "solver_rel", "solver_rhs", "solver_eng", "solver_var", "solver_con")):
            continue
        if key.startswith("solver_rhs") and key[len("solver_rhs"):] in keyword_rows:
            continue
        if (key.startswith("solver_var") or key.startswith("solver_con")) and value in ('=" "', '=""'):
            continue
        out[key] = value
    return out


class SaveLoadRoad(RoadCase):
    def fresh_copy(self, book, name=None):
        return self.copy_book(os.path.join(EXAMPLES, book), name)

    def run_lines(self, book, lines, *options, out_name="out.xlsx"):
        out, _, saved = self.run_macro(book, lines, *options, saved_name=out_name)
        return out, saved

    def show(self, book, *areas):
        rc, out, err = self.run_xlhost("show", book, *areas)
        self.assertEqual(rc, 0, err)
        return parse_show(out)

    def test_save_reset_load_gives_the_same_model_and_optimum(self):
        self.register()
        for book, model in MODELS.items():
            for form, (save, load) in FORMS.items():
                with self.subTest(book=book, form=form):
                    source = self.fresh_copy(book)
                    _, before = self.show(source)
                    lines = save + ["SolverReset"] + load + ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1"]
                    out, saved = self.run_lines(source, lines)
                    self.assertTrue(all(line.endswith("\t0") for line in out), out)
                    cells, after = self.show(saved, model["objective"])
                    self.assertEqual(model_names(after), model_names(before))
                    self.assertAlmostEqual(float(cells[model["objective"]][0]), model["optimum"], places=4)

    def test_the_saved_classic_cells_of_the_product_mix(self):
        self.register()
        out, saved = self.run_lines(self.fresh_copy("product-mix.xlsx"), ['SolverSave SaveArea:="$Z$1"'])
        self.assertEqual(out, ["SolverSave\t0"])
        cells, _ = self.show(saved, "Z1:Z6")
        self.assertEqual(cells["Z1"], ["800", "=MAX(Sheet1!$F$12)"])
        self.assertEqual(cells["Z2"], ["3", "=COUNT(Sheet1!$B$4:$D$4)"])
        self.assertEqual(cells["Z3"][1], "=Sheet1!$E$8:$E$10<=Sheet1!$F$8:$F$10")
        self.assertTrue(cells["Z4"][1].startswith('={"Standard LP/Quadratic", 1000, 1000, 1e-07, 1e-07,'), cells["Z4"])
        self.assertEqual(cells["Z6"][0], "")

    def test_a_model_saved_in_one_notation_loads_in_the_other(self):
        """Portfolio (reals in its options and a right side of 1) saved under "," decimals and ";"
        lists, loaded under "." and ","; and the reverse. The saved formulas use "." and ","."""
        self.register()
        comma = ("--decimal", ",", "--list-separator", ";")
        for save_options, load_options in ((comma, ()), ((), comma)):
            with self.subTest(saved_with=save_options):
                source = self.fresh_copy("portfolio.xlsx")
                _, before = self.show(source)
                out, saved = self.run_lines(
                    source, ['SolverOptions Precision:=0.000001, Convergence:=0.0000123456789', 'SolverSave SaveArea:="$Z$1"'],
                    *save_options, out_name="saved.xlsx")
                self.assertTrue(all(line.endswith("\t0") for line in out), out)
                cells, _ = self.show(saved, "Z1:Z8")
                texts = [c[1] for c in cells.values() if len(c) > 1]
                self.assertTrue(any("1.23456789e-05" in t for t in texts), texts)
                self.assertFalse(any(";" in t for t in texts), texts)
                out, loaded = self.run_lines(saved, ["SolverReset", 'SolverLoad LoadArea:="$Z$1:$Z$8"',
                                                     "SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1"],
                                             *load_options, out_name="loaded.xlsx")
                self.assertTrue(all(line.endswith("\t0") for line in out), out)
                cells, after = self.show(loaded, "B11")
                self.assertEqual(model_names(after), model_names(before))
                self.assertEqual(after["solver_cvg"], "=0.0000123456789")
                self.assertAlmostEqual(float(cells["B11"][0]), 0.0097, places=4)

    def test_a_failed_load_leaves_the_model_and_cells_as_they_were(self):
        self.register()
        source = self.fresh_copy("product-mix.xlsx")
        _, before = self.show(source)
        out, saved = self.run_lines(source, ['SolverSave SaveArea:="$Z$1"', 'SolverLoad LoadArea:="$Z$1:$Z$2,nowhere"',
                                             'SolverLoad LoadArea:="$Z$1:$Z$30", Format:=2',
                                             'SolverSave SaveArea:="no such place"'])
        self.assertEqual(out, ["SolverSave\t0", "SolverLoad\t1", "SolverLoad\t3", "SolverSave\t-1"])
        _, after = self.show(saved)
        self.assertEqual(model_names(after), model_names(before))

    def test_gnumeric_recalculates_a_saved_model_at_its_optimum(self):
        """The product mix solved and saved in the classic form; ssconvert's recalculation of that
        workbook (kept as data) gives every constraint cell TRUE, the objective cell the optimum and
        the COUNT cell the block's size; xlhost shows the same values."""
        self.register()
        out, saved = self.run_lines(self.fresh_copy("product-mix.xlsx"),
                                    ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1", 'SolverSave SaveArea:="$Z$1"'])
        self.assertTrue(all(line.endswith("\t0") for line in out), out)
        with open(os.path.join(HERE, "saved_model_ssconvert.tsv"), encoding="utf-8") as f:
            rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
        gnumeric = {cell: value for cell, value in rows}
        self.assertAlmostEqual(float(gnumeric["Z1"]), 1425, places=6)
        self.assertEqual(gnumeric["Z2"], "3")
        self.assertEqual(gnumeric["Z3"].upper(), "TRUE")
        cells, _ = self.show(saved, "Z1:Z3")
        self.assertAlmostEqual(float(cells["Z1"][0]), float(gnumeric["Z1"]), places=6)
        for cell in ("Z2", "Z3"):
            self.assertEqual(cells[cell][0].upper(), gnumeric[cell].upper(), cell)


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
