#!/usr/bin/python3
"""The Save Model and Load Model dialogs on the road a user takes: Ambrel32.xll registered, its menu
item clicked by xlhost ui, Options pressed and the engine options dialog's Save Model or Load Model
button clicked. Checked: the proposed save area and its check, the format switch, the models listed
for loading, the Merge/Replace prompt's Cancel, and the import of a model kept in What's Best
conventions (names, the cells given their calculations, refusals that leave the workbook as it was,
and the imported model's known optimum).

  test_model_store_dialog_road.py XLHOST EXAMPLES ADDIN"""
import os
import sys
import unittest

from test_macro_solve_road import cell_values
from xlhost_road import RoadCase, write_book

EXAMPLES = None
MENU = "menu Ambre&lite..."
OPEN_SAVE = [MENU, "click Options", 'click "&Save Model..."', "wait 100"]
OPEN_LOAD = [MENU, "click Options", 'click "&Load Model..."']
CLOSE_ALL = ["click Cancel", "click Close"]
TOO_SMALL = 'message box "Ambrel V7.0": Reference not large enough to hold model. -> OK'
IMPORT_FAILED = 'message box "Ambrel V7.0": What\'s Best model contains inconsistencies and cannot be loaded. -> OK'

# Two blocks and three constraints on Sheet1 (GRG engine, no changed options). The objective B2 is
# the cell selected when the Solver Parameters dialog shows it; the save area proposed keeps off
# the used range A1:D3 and the model: column E from row 1.
TWO_BLOCKS = (
    [("Sheet1", {"A1": 1, "B1": 0, "C1": 0, "B2": "=B1+C1", "D2": "=B1", "D3": "=C1"})],
    [("solver_opt", "Sheet1!$B$2"), ("solver_typ", "1"), ("solver_eng", "1"), ("solver_adj", "Sheet1!$B$1"),
     ("solver_adj1", "Sheet1!$C$1"), ("solver_num", "3"),
     ("solver_lhs1", "Sheet1!$D$2"), ("solver_rel1", "1"), ("solver_rhs1", "4"),
     ("solver_lhs2", "Sheet1!$D$3"), ("solver_rel2", "1"), ("solver_rhs2", "6"),
     ("solver_lhs3", "Sheet1!$B$2"), ("solver_rel3", "1"), ("solver_rhs3", "9")])

# max 3x + 5y, x <= 4, 2y <= 12, 3x + 2y <= 18 (x = 2, y = 6, 36), in What's Best conventions: the
# objective is the workbook name WBMax, the variables the cells of style Adjustable, a constraint
# each WB cell; the second and third left-hand sides are calculations.
def whats_best_book(path, relation="<=", first_lhs="B2", objective=("WBMax", "Sheet1!$D$2")):
    cells = {"A1": 1, "B2": 0, "C2": 0, "D2": "=3*B2+5*C2",
             "E2": f'=WB({first_lhs},"{relation}",4)', "E3": '=WB(2*C2,"<=",12)', "E4": '=WB(3*B2+2*C2,"<=",18)',
             "E6": "WB", "E7": "=SUM(1,2)"}
    write_book(path, [("Sheet1", cells)], [], [objective] if objective else [],
               {0: {"B2": "Adjustable", "C2": "Adjustable"}})


class ModelStoreDialogRoad(RoadCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        self.register()

    def book(self, name, sheets, names):
        path = os.path.join(self.folder.name, name)
        write_book(path, sheets, [(n, 0, v) for n, v in names])
        return path

    def ui(self, source, lines, expect_rc=0):
        script = os.path.join(self.folder.name, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            # The boxes these scripts meet are checked by their text and take their default button.
            f.write("\n".join(["answer default"] + list(lines)) + "\n")
        saved = os.path.join(self.folder.name, "saved.xlsx")
        rc, out, err = self.run_xlhost("ui", source, script, "--save", saved)
        self.assertEqual(rc, expect_rc, err + out)
        return out, saved

    def names(self, book):
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return {p[0]: p[1] for p in (line.split("\t") for line in out.splitlines()) if len(p) == 2}

    def cells(self, book, area):
        rc, out, err = self.run_xlhost("show", book, area)
        self.assertEqual(rc, 0, err)
        return {line.split("\t")[0]: line.split("\t")[1:] for line in out.splitlines() if line.startswith("Sheet")}

    @staticmethod
    def control(rendering, prefix):
        return [line for line in rendering if line.startswith(prefix)]

    # ----- Save Model -----

    def test_the_proposed_area_holds_the_classic_form_and_one_cell_more(self):
        source = self.book("two.xlsx", *TWO_BLOCKS)
        out, _ = self.ui(source, OPEN_SAVE + ["click Cancel"] + CLOSE_ALL)
        opened = self.renderings(out, "Save Model")[0][1]
        # Three cells more than the two blocks and three constraints, and one spare: E1:E9.
        self.assertEqual(self.control(opened, "edit 1180"), ['edit 1180 "$E$1:$E$9" focus'])
        self.assertIn('combo 1179 "Classic" items "Classic"* "ZYM functions"', opened)
        self.assertIn('edit 1192 "Sheet1" hidden', opened)

    def test_the_area_check_refuses_an_area_too_small_for_the_form(self):
        source = self.book("two.xlsx", *TWO_BLOCKS)
        cases = [
            # (format, picked area, the area text after the pick): classic needs 3 + 2 + 3 = 8 cells,
            # functions 2 + 2 + 3 = 7 and one more for each changed option; a refused area keeps the
            # proposed one.
            ("Classic", "Sheet1!H1:H7", "$E$1:$E$9"),
            ("Classic", "Sheet1!H1:H8", "$H$1:$H$8"),
            ("Classic", "Sheet1!H1", "$H$1"),  # one cell: the save grows it
            ("Classic", "Sheet1!H1:I4", "$H$1:$I$4"),
            ("ZYM functions", "Sheet1!H1:H6", "$E$1:$E$9"),
            ("ZYM functions", "Sheet1!H1:P12", "$H$1:$P$12"),
        ]
        for form, area, shown in cases:
            with self.subTest(form=form, area=area):
                out, _ = self.ui(source, OPEN_SAVE + [f"select 1179 {form}", f"pick {area}", "click Cancel"] + CLOSE_ALL)
                closed = self.renderings(out, "Save Model")[-1][1]
                self.assertEqual(self.boxes(out), [TOO_SMALL] if shown == "$E$1:$E$9" else [])
                self.assertEqual(self.control(closed, "edit 1180")[0].split('"')[1], shown)

    def test_the_function_form_shows_the_model_name_and_classic_hides_it(self):
        source = self.book("two.xlsx", *TWO_BLOCKS)
        out, _ = self.ui(source, OPEN_SAVE + ["select 1179 ZYM functions", "click Cancel", 'click "&Save Model..."',
                                              "select 1179 ZYM functions", "select 1179 Classic", "click Cancel"]
                         + CLOSE_ALL)
        shown = self.renderings(out, "Save Model")
        first, second = shown[1][1], shown[3][1]  # each as it closed
        self.assertIn('static 1191 "Model Name:"', first)
        self.assertIn('edit 1192 "Sheet1"', first)
        self.assertIn('edit 1192 "Sheet1" hidden', second)

    # ----- Load Model -----

    def test_the_models_listed_are_the_model_names_of_the_workbook(self):
        source = self.book("zym.xlsx", [
            ("Data", {"A1": 1, "B2": 0, "C2": "=ZymVar(B2)"}),
            ("Sheet1", {"A1": 1, "B2": 0, "C2": '=ZymVar(B2,"x","Plan")', "C3": '=ZymVar(B2,"y","PLAN")',
                        "C4": "=SUM(1,2)"})], [])
        out, _ = self.ui(source, OPEN_LOAD + ["select 1190 Data", "click Cancel"] + CLOSE_ALL)
        opened, closed = self.renderings(out, "Load Model")[0][1], self.renderings(out, "Load Model")[-1][1]
        # Plan and PLAN are one model, spelt as met last; a formula without a name is its sheet's.
        self.assertIn('combo 1190 "Select a range" items "Select a range"* "Data" "PLAN"', opened)
        self.assertIn('edit 1180 "$A$1" focus', opened)
        self.assertIn('edit 1180 "$A$1" hidden', closed)
        self.assertIn('static 1194 "Select Model Area:" hidden', closed)

    def test_a_workbook_without_models_lists_only_select_a_range(self):
        out, _ = self.ui(os.path.join(EXAMPLES, "product-mix.xlsx"), OPEN_LOAD + ["click Cancel"] + CLOSE_ALL)
        opened = self.renderings(out, "Load Model")[0][1]
        self.assertIn('combo 1190 "Select a range" items "Select a range"*', opened)

    def test_cancel_in_the_merge_replace_prompt_abandons_the_load(self):
        source = os.path.join(EXAMPLES, "product-mix.xlsx")
        before = self.names(source)
        out, saved = self.ui(source, OPEN_LOAD + ["type 1180 $H$1:$H$6", "click OK", "click &Cancel", "click Cancel"]
                             + CLOSE_ALL)
        prompt = self.renderings(out, "Load Model")
        self.assertTrue(any('button 4 "&Replace" default' in r[1] for r in prompt), out)
        self.assertEqual(self.boxes(out), [])
        self.assertFalse(any(r.startswith("SolverLoad") for r in self.records(out)))
        after = self.names(saved)
        for name in ("solver_adj", "solver_opt", "solver_num", "solver_lhs1", "solver_rhs1"):
            self.assertEqual(after[name], before[name], name)

    # ----- saving and loading through the dialogs, against the macro road -----

    def model_names(self, book):
        return {k: v for k, v in self.names(book).items() if k.startswith("solver_")}

    def macro(self, source, lines):
        path = os.path.join(self.folder.name, "macro.bas")
        with open(path, "w", encoding="utf-8") as f:
            f.write("Sub M()\n" + "".join("    " + line + "\n" for line in lines) + "End Sub\n")
        out_book = os.path.join(self.folder.name, "macro-out.xlsx")
        rc, out, err = self.run_xlhost("run", source, path, "--save", out_book)
        self.assertEqual(rc, 0, err + out)
        return out_book

    def test_save_reset_and_load_through_the_dialogs_give_the_macro_roads_model(self):
        source = os.path.join(EXAMPLES, "product-mix.xlsx")
        out, saved = self.ui(source, OPEN_SAVE + ["pick Sheet1!H2", "click OK"] + CLOSE_ALL)
        save_call = 'SolverSave SaveArea:="$H$2", Format:=1, ModelName:="Sheet1"'
        self.assertIn(save_call, self.records(out))
        self.assertFalse(any(r.startswith("SolverLPOptions") for r in self.records(out)[self.records(out).index(save_call):]))
        saved_copy = os.path.join(self.folder.name, "dialog-saved.xlsx")
        os.replace(saved, saved_copy)

        out, loaded = self.ui(saved_copy, [MENU, "answer OK", 'click "&Reset All"', "click Options",
                                           'click "&Load Model..."', "pick Sheet1!H2:H7", "click OK",
                                           "click Cancel", "click Close"])
        load_call = 'SolverLoad LoadArea:="$H$2:$H$7", Merge:=FALSE, Format:=1, ModelName:=""'
        records = self.records(out)
        self.assertIn(load_call, records)
        # Only the one call: the option calls the load makes are not the user's.
        self.assertEqual([r for r in records[records.index("SolverReset") + 1:] if not r.startswith("SolverOK")],
                         [load_call])
        # The loaded engine's options dialog is shown again, for the model now loaded.
        self.assertEqual([r[0] for r in self.renderings(out, "LP/Quadratic Solver Options")], ["open", "close"])

        # The macro road on the same workbook: the recorded save writes the same cells, and the
        # recorded load after a reset gives the same model.
        resaved = self.macro(saved_copy, ["SolverReset", save_call])
        self.assertEqual(self.cells(resaved, "H2:H8"), self.cells(saved_copy, "H2:H8"))
        by_macro = self.macro(saved_copy, ["SolverReset", load_call])
        dialog_names, macro_names = self.model_names(loaded), self.model_names(by_macro)
        diffs = {n: (dialog_names.get(n), macro_names.get(n)) for n in set(dialog_names) | set(macro_names)
                 if dialog_names.get(n) != macro_names.get(n)}
        self.assertEqual(diffs, {})
        rc, out, err = self.run_xlhost("solve", loaded)
        self.assertEqual(rc, 0, err)
        self.assertIn("Objective\tSheet1!$F$12\t1425", out)

    def test_a_load_from_an_options_dialog_keeps_the_loaded_options(self):
        source = os.path.join(EXAMPLES, "product-mix.xlsx")
        # Save Model applies the options dialog's fields first: the saved model has Max Time 77.
        out, saved = self.ui(source, [MENU, "click Options", "type 1075 77", 'click "&Save Model..."', "wait 100",
                                      "pick Sheet1!H2", "click OK"] + CLOSE_ALL)
        self.assertIn("solver_tim", self.names(saved))
        self.assertEqual(self.names(saved)["solver_tim"], "=77")
        saved_copy = os.path.join(self.folder.name, "dialog-saved.xlsx")
        os.replace(saved, saved_copy)
        # After a reset the options dialog shows 1000 (the time the engine takes when none is set);
        # the load closes it without writing its fields.
        out, loaded = self.ui(saved_copy, [MENU, "answer OK", 'click "&Reset All"', "click Options",
                                           'click "&Load Model..."', "pick Sheet1!H2:H7", "click OK",
                                           "click Cancel", "click Close"])
        grg = self.renderings(out, "GRG Nonlinear Solver Options")[0][1]
        self.assertIn('edit 1075 "1000"', grg)
        self.assertIn('edit 1075 "77"', self.renderings(out, "LP/Quadratic Solver Options")[0][1])
        self.assertEqual(self.names(loaded)["solver_tim"], "=77")

    def test_a_named_model_in_the_function_form_is_listed_and_loaded_by_name(self):
        source = os.path.join(EXAMPLES, "product-mix.xlsx")
        out, saved = self.ui(source, OPEN_SAVE + ["select 1179 ZYM functions", 'type 1192 Plan "A"', "type 1180 $H$2",
                                                  "click OK"] + CLOSE_ALL)
        self.assertIn('SolverSave SaveArea:="$H$2", Format:=2, ModelName:="Plan ""A"""', self.records(out))
        saved_copy = os.path.join(self.folder.name, "dialog-saved.xlsx")
        os.replace(saved, saved_copy)
        # Loaded over the model itself: the prompt's Merge appends the entries after the existing ones.
        out, loaded = self.ui(saved_copy, OPEN_LOAD + ['select 1190 Plan "A"', "click OK", "click &Merge",
                                                       "click Cancel", "click Close"])
        self.assertIn('combo 1190 "Select a range" items "Select a range"* "Plan \\"A\\""',
                      self.renderings(out, "Load Model")[0][1])
        self.assertIn('SolverLoad LoadArea:="$F$12", Merge:=TRUE, Format:=2, ModelName:="Plan ""A"""',
                      self.records(out))
        names = self.names(loaded)
        self.assertEqual(names.get("solver_num"), "=2")
        self.assertEqual(names.get("solver_lhs2"), names.get("solver_lhs1"))

    # ----- the What's Best import -----

    def test_the_whats_best_model_is_imported_and_solves_to_its_optimum(self):
        source = os.path.join(self.folder.name, "wb.xlsx")
        whats_best_book(source)
        out, saved = self.ui(source, OPEN_LOAD + ["select 1190 What's Best Model", "click OK", "click Cancel",
                                                  "click Close"])
        self.assertIn('combo 1190 "Select a range" items "Select a range"* "What\'s Best Model"',
                      self.renderings(out, "Load Model")[0][1])
        self.assertEqual(self.boxes(out), [])
        names = self.names(saved)
        expected = {
            "solver_opt": "=Sheet1!$D$2", "solver_typ": "=1", "solver_num": "=3", "solver_eng": "=1",
            "solver_lhs1": "=Sheet1!$B$2", "solver_rel1": "=1", "solver_rhs1": "=4",
            "solver_lhs2": "=Sheet1!$E$3", "solver_rel2": "=1", "solver_rhs2": "=12",
            "solver_lhs3": "=Sheet1!$E$4", "solver_rel3": "=1", "solver_rhs3": "=18",
            "solver_cir1": "=1", "solver_adj": "=Sheet1!$B$2", "solver_adj1": "=Sheet1!$C$2", "solver_vir": "=1",
        }
        self.assertEqual({k: names.get(k) for k in expected}, expected)
        # The WB cells whose left-hand side was a calculation now compute it; a reference stays a WB cell.
        cells = self.cells(saved, "E2:E4")
        self.assertEqual(cells["Sheet1!E3"][1], "=2*$C$2")
        self.assertEqual(cells["Sheet1!E4"][1], "=3*$B$2+2*$C$2")
        self.assertTrue(cells["Sheet1!E2"][1].startswith("=WB("))

        # Solved on the recalculation road: x = 2, y = 6, 36.
        macro = os.path.join(self.folder.name, "solve.bas")
        with open(macro, "w", encoding="utf-8") as f:
            f.write("Sub M()\n    SolverModel Interpreter:=2\n    SolverSolve UserFinish:=True\nEnd Sub\n")
        solved = os.path.join(self.folder.name, "solved.xlsx")
        rc, _, err = self.run_xlhost("run", saved, macro, "--save", solved)
        self.assertEqual(rc, 0, err)
        values = cell_values(self.run_xlhost("show", solved, "B2:D2")[1])
        self.assertAlmostEqual(float(values["B2"]), 2, places=6)
        self.assertAlmostEqual(float(values["C2"]), 6, places=6)
        self.assertAlmostEqual(float(values["D2"]), 36, places=6)

    def test_wbmin_wins_over_wbmax_and_later_sheets_give_the_first_blocks(self):
        source = os.path.join(self.folder.name, "wb2.xlsx")
        write_book(source, [("Sheet1", {"A1": 1, "B2": 0, "C2": "=B2+Sheet2!B2", "E2": '=WB(C2,">=",1)'}),
                            ("Sheet2", {"B2": 0, "B3": 0})], [],
                   [("WBMax", "Sheet1!$B$2"), ("WBMin", "Sheet1!$C$2")],
                   {0: {"B2": "Adjustable"}, 1: {"B2": "Adjustable", "B3": "Adjustable"}})
        out, saved = self.ui(source, OPEN_LOAD + ["select 1190 What's Best Model", "click OK", "click Cancel",
                                                  "click Close"])
        self.assertEqual(self.boxes(out), [])
        names = self.names(saved)
        self.assertEqual((names.get("solver_opt"), names.get("solver_typ")), ("=Sheet1!$C$2", "=2"))
        self.assertEqual((names.get("solver_rel1"), names.get("solver_rhs1")), ("=3", "=1"))
        # Sheet2's cells (one block per area of their union), then Sheet1's.
        blocks = [names[n] for n in ["solver_adj"] + [f"solver_adj{k}" for k in range(1, 4)] if n in names]
        self.assertEqual(blocks[-1], "=Sheet1!$B$2")
        self.assertTrue(len(blocks) >= 2 and all(b.startswith("=Sheet2!") for b in blocks[:-1]), blocks)

    def test_an_import_that_cannot_be_made_leaves_the_workbook_as_it_was(self):
        cases = [
            ("relation =<", {"relation": "=<"}),
            ("relation >", {"relation": ">"}),
            ("left side an error value", {"first_lhs": "1/0"}),
        ]
        for name, change in cases:
            with self.subTest(name):
                source = os.path.join(self.folder.name, "wb.xlsx")
                whats_best_book(source, **change)
                out, saved = self.ui(source, OPEN_LOAD + ["select 1190 What's Best Model", "click OK", "click Cancel",
                                                          "click Close"])
                self.assertEqual(self.boxes(out), [IMPORT_FAILED])
                # Only the empty model the Solver Parameters dialog wrote before the import.
                names = self.names(saved)
                self.assertEqual(names.get("solver_num"), "=0")
                for imported in ("solver_lhs1", "solver_rel1", "solver_rhs1", "solver_adj", "solver_adj1"):
                    self.assertNotIn(imported, names)
                cells = self.cells(saved, "E3:E4")
                self.assertTrue(cells["Sheet1!E3"][1].startswith("=WB("), cells)
                self.assertTrue(cells["Sheet1!E4"][1].startswith("=WB("), cells)

    def test_wb_formulas_whose_value_is_an_error_do_not_offer_the_import_alone(self):
        source = os.path.join(self.folder.name, "wb.xlsx")
        whats_best_book(source, objective=None)
        # Without WBMin or WBMax the WB formulas (whose value is an error here) do not reveal the model.
        out, _ = self.ui(source, OPEN_LOAD + ["click Cancel"] + CLOSE_ALL)
        self.assertIn('combo 1190 "Select a range" items "Select a range"*', self.renderings(out, "Load Model")[0][1])

    def test_cancel_in_the_prompt_abandons_the_import_too(self):
        source = os.path.join(self.folder.name, "wb.xlsx")
        whats_best_book(source)
        # A constraint makes the current model not empty.
        add = ["click &Add", "type 1029 $A$1", "select 1026 <=", "type 1030 5", "click OK"]
        out, saved = self.ui(source, [MENU] + add + ["click Options", 'click "&Load Model..."',
                                                     "select 1190 What's Best Model", "click OK", "click &Cancel",
                                                     "click Cancel", "click Cancel", "click Close"])
        names = self.names(saved)
        self.assertEqual(names.get("solver_num"), "=1")
        self.assertNotIn("solver_adj", names)
        self.assertTrue(self.cells(saved, "E3")["Sheet1!E3"][1].startswith("=WB("))


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
