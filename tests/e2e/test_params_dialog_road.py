"""The Solver Parameters dialog on the road a user takes: Ambrel32.xll registered, its menu item
clicked by xlhost ui, the dialog and its Add Constraint and Add Variable Cells dialogs driven by
scripts of user actions. Checked: the renderings, the message boxes, the macro recorder's texts
(record lines) and the hidden names of the saved workbook, against a workbook the test writes itself.

  test_params_dialog_road.py XLHOST EXAMPLES ADDIN"""
import os
import re
import sys
import unittest

from xlhost_road import RoadCase, write_book

EXAMPLES = None
MENU = "menu Ambre&lite..."

# The product-mix example's model as the dialog shows it when opened.
PRODUCT_MIX_OK = 'SolverOK SetCell:="$F$12", MaxMinVal:=1, Valueof:=0, ByChange:="$B$4:$D$4", Engine:=2'


class ParamsDialog(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def ui(self, lines, book=None, *extra):
        script = os.path.join(self.folder.name, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            # The boxes these scripts meet are checked by their text and take their default button.
            f.write("\n".join(["answer default"] + list(lines)) + "\n")
        return self.run_xlhost("ui", book or os.path.join(EXAMPLES, "product-mix.xlsx"), script, *extra)

    def ok(self, lines, book=None, *extra):
        rc, out, err = self.ui(lines, book, *extra)
        self.assertEqual(rc, 0, err + out)
        return out

    @staticmethod
    def control(rendering, prefix):
        for line in rendering[1]:
            if line.startswith(prefix):
                return line
        return None

    def names(self, book):
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return dict(line.split("\t", 1) for line in out.splitlines() if line.startswith("solver_"))

    @staticmethod
    def model(names):
        """The model the names describe: objective, goal, blocks with comments, constraints up to solver_num."""
        blocks, k = [], 0
        while f"solver_adj{k or ''}" in names:
            comment = names.get(f"solver_var{k or ''}", '=" "')
            blocks.append((names[f"solver_adj{k or ''}"], "" if comment == '=" "' else comment))
            k += 1
        count = int(names.get("solver_num", "=0")[1:])
        constraints = sorted((names[f"solver_lhs{n}"], names[f"solver_rel{n}"], names.get(f"solver_rhs{n}"))
                             for n in range(1, count + 1))
        return {"objective": names.get("solver_opt"), "goal": names.get("solver_typ"), "value": names.get("solver_val"),
                "blocks": blocks, "constraints": constraints}

    # ----- the road of a user: add, change and delete, then close -----

    def test_add_change_delete_and_close_reach_the_names_and_the_recorder(self):
        saved = os.path.join(self.folder.name, "edited.xlsx")
        out = self.ok([
            MENU,
            "click &Variables",                       # the variable blocks' view
            "click &Add",
            "type 1031 $G$4:$G$5",
            'type 1027 spare "cells"',
            "click OK",
            "click Cons&traints",
            "click &Add",
            "type 1029 $B$4:$D$4",                    # a constraint typed
            "select 1026 >=",
            "type 1030 0",
            "click &Add",                             # and the next one, picked on the sheet
            "pick Sheet1!B4:D4",
            "select 1026 int",
            "click OK",
            "click &Variables",
            "click &Change",                          # the block just added is selected
            "type 1031 $G$4:$G$6",
            "click OK",
            "click Cons&traints",
            "select 1001 $B$4:$D$4 >= 0",             # a second selected item: Change takes the current one
            "click &Change",
            "select 1026 <=",
            "type 1030 100",
            "click OK",
            "select 1001 $E$8:$E$10 <= $F$8:$F$10",   # two selected items deleted
            "click &Delete",
            "click Close",
        ], None, "--save", saved)
        self.assertEqual(self.records(out), [
            'SolverAdd CellRef:="$G$4:$G$5", Comment:="spare ""cells"""',
            'SolverAdd CellRef:="$B$4:$D$4", Relation:=3, FormulaText:="0", Comment:=""',
            'SolverAdd CellRef:="$B$4:$D$4", Relation:=4, FormulaText:="integer", Comment:=""',
            'SolverDelete CellRef:="$G$4:$G$5"',
            'SolverAdd CellRef:="$G$4:$G$6", Comment:="spare ""cells"""',
            'SolverDelete CellRef:="$B$4:$D$4", Relation:=3, FormulaText:="0"',
            'SolverAdd CellRef:="$B$4:$D$4", Relation:=1, FormulaText:="100", Comment:=""',
            'SolverDelete CellRef:="$E$8:$E$10", Relation:=1, FormulaText:="$F$8:$F$10"',
            'SolverDelete CellRef:="$B$4:$D$4", Relation:=1, FormulaText:="100"',
            PRODUCT_MIX_OK,
        ])
        self.assertEqual(self.boxes(out), [])

        main = self.renderings(out, "Solver Parameters V7.0")
        self.assertEqual(self.control(main[0], "list 1001"), 'list 1001 items "$E$8:$E$10 <= $F$8:$F$10"')
        closing = main[-1]
        self.assertEqual(closing[0], "close")
        self.assertEqual(self.control(closing, "list 1037"), 'list 1037 items "$B$4:$D$4" "$G$4:$G$6"* hidden')
        self.assertEqual(self.control(closing, "list 1001"), 'list 1001 items "$B$4:$D$4 = integer"')
        # "&Add" opened the constraint dialog again, empty, with "<=" chosen.
        again = self.renderings(out, "Add Constraint")[2]
        self.assertEqual(again[0], "open")
        self.assertIn('edit 1029 "" focus', again[1])
        self.assertIn('edit 1030 ""', again[1])
        self.assertIn('combo 1026 "<="', self.control(again, "combo 1026"))
        # The change dialog was filled from the entry's stored sides and relation.
        change = self.renderings(out, "Change Constraint")[0]
        self.assertIn('edit 1029 "$B$4:$D$4" focus', change[1])
        self.assertIn('edit 1030 "0"', change[1])
        self.assertTrue(self.control(change, "combo 1026").startswith('combo 1026 ">="'))

        # The names describe the model of a workbook written independently.
        expected = os.path.join(self.folder.name, "expected.xlsx")
        write_book(expected, [("Sheet1", {"F12": 0})], [
            ("solver_opt", 0, "Sheet1!$F$12"), ("solver_typ", 0, "1"), ("solver_val", 0, "0"),
            ("solver_adj", 0, "Sheet1!$B$4:$D$4"), ("solver_adj1", 0, "Sheet1!$G$4:$G$6"),
            ("solver_var1", 0, '"spare ""cells"""'), ("solver_num", 0, "1"),
            ("solver_lhs1", 0, "Sheet1!$B$4:$D$4"), ("solver_rel1", 0, "4"), ("solver_rhs1", 0, "integer")])
        self.assertEqual(self.model(self.names(saved)), self.model(self.names(expected)))

    def test_a_binary_constraint_is_listed_with_its_keyword(self):
        out = self.ok([MENU, "click &Add", "type 1029 $B$4", "select 1026 bin", "click OK", "click Close"])
        self.assertEqual(self.records(out)[0], 'SolverAdd CellRef:="$B$4", Relation:=5, FormulaText:="binary", Comment:=""')
        closing = self.renderings(out, "Solver Parameters V7.0")[-1]
        self.assertIn('"$B$4 = binary"', self.control(closing, "list 1001"))

    # ----- Close and the SolverOK text -----

    def test_close_records_solver_ok_by_the_fields(self):
        cases = [
            ("empty Set Cell: only ByChange and Engine", ["type 1008 ", "key Delete"],
             'SolverOK ByChange:="$B$4:$D$4", Engine:=2'),
            ("Value Of with an empty value records 0", ["click 1011", "type 1047 ", "key Delete"],
             'SolverOK SetCell:="$F$12", MaxMinVal:=3, Valueof:=0, ByChange:="$B$4:$D$4", Engine:=2'),
            ("Min", ["click 1010"],
             'SolverOK SetCell:="$F$12", MaxMinVal:=2, Valueof:=0, ByChange:="$B$4:$D$4", Engine:=2'),
            ("a value in the macro language's form", ["click 1011", "type 1047 12.50"],
             'SolverOK SetCell:="$F$12", MaxMinVal:=3, Valueof:=12.5, ByChange:="$B$4:$D$4", Engine:=2'),
        ]
        for name, lines, recorded in cases:
            with self.subTest(name):
                out = self.ok([MENU, *lines, "click Close"])
                self.assertEqual(self.records(out), [recorded])

    def test_a_value_that_is_no_number_is_refused_before_anything_is_recorded(self):
        # The numeric edit takes "1e" (an exponent may follow), which is no number yet.
        out = self.ok([MENU, "click 1011", "type 1047 1e", "click Close", "type 1047 7", "click Close"])
        self.assertEqual(self.boxes(out), ['message box "Ambrel V7.0": The target value "1e" is not a number. -> OK'])
        self.assertEqual(self.records(out),
                         ['SolverOK SetCell:="$F$12", MaxMinVal:=3, Valueof:=7, ByChange:="$B$4:$D$4", Engine:=2'])

    def test_a_comma_decimal_value_is_recorded_with_a_point(self):
        out = self.ok([MENU, "click 1011", "type 1047 2,5", "click Close"], None, "--decimal", ",",
                      "--list-separator", ";")
        self.assertEqual(self.records(out),
                         ['SolverOK SetCell:="$F$12", MaxMinVal:=3, Valueof:=2.5, ByChange:="$B$4:$D$4", Engine:=2'])

    def test_model_writes_the_model_and_records(self):
        saved = os.path.join(self.folder.name, "model.xlsx")
        # Model shows the Solver Model dialog over the hidden main dialog; its Close records its own lines.
        out = self.ok([MENU, "type 1008 $F$11", "click Model", "click Close", "click Close"], None, "--save", saved)
        records = self.records(out)
        self.assertEqual([r for r in records if not r.startswith("SolverModel ")],
                         [PRODUCT_MIX_OK.replace("$F$12", "$F$11")] * 2)
        self.assertEqual(len(records), 4)
        self.assertEqual(self.boxes(out), [])
        self.assertEqual(self.names(saved)["solver_opt"], "=Sheet1!$F$11")

    # ----- Reset All -----

    def test_cancel_to_the_reset_question_changes_and_records_nothing(self):
        saved = os.path.join(self.folder.name, "kept.xlsx")
        out = self.ok([MENU, "answer Cancel", "click 1018", "click Close"], None, "--save", saved)
        self.assertEqual(self.boxes(out),
                         ['message box "Ambrel V7.0": Reset all Solver options and cell selections? -> Cancel'])
        self.assertEqual(self.records(out), [PRODUCT_MIX_OK])
        self.assertEqual(self.names(saved), self.names(os.path.join(EXAMPLES, "product-mix.xlsx")))

    def test_ok_to_the_reset_question_resets_the_model_and_records_the_reset_only(self):
        saved = os.path.join(self.folder.name, "reset.xlsx")
        out = self.ok([MENU, "answer OK", "click 1018", "click Close"], None, "--save", saved)
        # The reset's own macro calls are not recorded; recording is back for Close.
        self.assertEqual(self.records(out), ["SolverReset", 'SolverOK ByChange:="", Engine:=1'])
        names = self.names(saved)
        self.assertNotIn("solver_opt", names)
        self.assertNotIn("solver_adj", names)
        self.assertEqual(names["solver_num"], "=0")

    # ----- references typed into the dialog -----

    def test_typed_references_are_checked(self):
        cases = [
            ("two cells as Set Cell", ["type 1008 $B$4:$C$4", "click 1009"],
             "Target cell must be a single cell in the current workbook.", 'edit 1008 "$F$12"'),
            ("no range as Set Cell", ["type 1008 nowhere", "click 1009"], "Not a valid range.", 'edit 1008 "$F$12"'),
            ("no range as variable cells", ["type 1031 nowhere", "click 1009"], "Not a valid range.",
             'edit 1031 "$B$4:$D$4"'),
        ]
        for name, lines, message, shown in cases:
            with self.subTest(name):
                out = self.ok([MENU, *lines, "click Close"])
                self.assertEqual(self.boxes(out), [f'message box "Ambrel V7.0": {message} -> OK'])
                self.assertIn(shown, self.renderings(out, "Solver Parameters V7.0")[-1][1])

    def test_variable_cells_typed_without_a_block_make_the_first_block(self):
        book = os.path.join(self.folder.name, "empty.xlsx")
        write_book(book, [("Sheet1", {"A1": 1})], [])
        saved = os.path.join(self.folder.name, "first.xlsx")
        out = self.ok([MENU, "type 1031 A1:A3", "click 1009", "click &Variables", "click Close"], book,
                      "--save", saved)
        closing = self.renderings(out, "Solver Parameters V7.0")[-1]
        self.assertEqual(self.control(closing, "list 1037"), 'list 1037 items "$A$1:$A$3"')
        # The new-model defaults: Max, the active cell as the objective.
        self.assertIn('radio 1009 "&Max" checked', closing[1])
        self.assertIn('edit 1008 "$A$1"', closing[1])

    def test_the_variables_button_switches_the_views_and_back(self):
        out = self.ok([MENU, "click &Variables", "click Cons&traints", "click Close"])
        main = self.renderings(out, "Solver Parameters V7.0")
        unfocused = [[line.replace(" focus", "") for line in r[1]] for r in (main[0], main[-1])]
        self.assertEqual(unfocused[0], unfocused[1])

    # ----- the Add Constraint dialog -----

    def test_the_relation_box_sets_and_clears_the_right_hand_side(self):
        cases = [
            ("int writes integer and disables", ["select 1026 int"], 'edit 1030 "integer" disabled'),
            ("<= after int empties and enables", ["select 1026 int", "select 1026 <="], 'edit 1030 ""'),
            ("a typed binary is emptied by =", ["type 1030 binary", "select 1026 ="], 'edit 1030 ""'),
        ]
        for name, lines, shown in cases:
            with self.subTest(name):
                out = self.ok([MENU, "click &Add", *lines, "click Cancel", "click Close"])
                closing = self.renderings(out, "Add Constraint")[-1]
                self.assertEqual(self.control(closing, "edit 1030"), shown)

    def test_the_constraint_dialog_checks_its_fields(self):
        cases = [
            ("two areas", "$A$1,$A$3", "1", "Cell Reference box is empty or contents are not valid."),
            ("empty reference", "", "1", "Cell Reference box is empty or contents are not valid."),
            ("empty right-hand side", "$A$1", "", "Constraint must be a number, simple reference, or formula with a numeric value."),
            ("unequal cells", "A1:A3", "B1:B2", "Unequal number of cells in Cell Reference and Constraint."),
        ]
        for name, left, right, message in cases:
            with self.subTest(name):
                out = self.ok([MENU, "click &Add", f"type 1029 {left}", f"type 1030 {right}", "click OK",
                               "click Cancel", "click Close"])
                self.assertEqual(self.boxes(out), [f'message box "Ambrel V7.0": {message} -> OK'])
                self.assertEqual(self.records(out), [PRODUCT_MIX_OK])
        for right in ("B1", "B1:B3", "10"):
            with self.subTest(right=right):
                out = self.ok([MENU, "click &Add", "type 1029 A1:A3", f"type 1030 {right}", "click OK", "click Close"])
                self.assertEqual(self.boxes(out), [])
                # The reference edits show what was typed as the spreadsheet writes it.
                shown = right if right == "10" else "$" + right.replace(":", ":$").replace("B", "B$")
                self.assertEqual(self.records(out)[0],
                                 f'SolverAdd CellRef:="$A$1:$A$3", Relation:=1, FormulaText:="{shown}", Comment:=""')

    def test_the_variable_dialog_takes_several_areas_and_checks_its_fields(self):
        out = self.ok([MENU, "click &Variables", "click &Add", "type 1031 $A$1,$A$3", "click OK", "click Close"])
        self.assertEqual(self.records(out)[0], 'SolverAdd CellRef:="$A$1,$A$3", Comment:=""')
        out = self.ok([MENU, "click &Variables", "click &Add", "type 1031 nowhere", "click OK", "click Cancel",
                       "click Close"])
        self.assertEqual(self.boxes(out),
                         ['message box "Ambrel V7.0": Cell Reference box is empty or contents are not valid. -> OK'])

    def test_zym_controls_show_only_in_the_zym_style(self):
        for zym, hidden in (("0", True), ("1", False)):
            with self.subTest(solver_zym=zym):
                book = os.path.join(self.folder.name, f"zym{zym}.xlsx")
                write_book(book, [("Sheet1", {"A1": 1})], [
                    ("solver_typ", 0, "1"), ("solver_opt", 0, "Sheet1!$A$1"), ("solver_adj", 0, "Sheet1!$A$1"),
                    ("solver_num", 0, "0"), ("solver_zym", 0, zym)])
                out = self.ok([MENU, "click &Add", "click Cancel", "click Close"], book)
                main = self.renderings(out, "Solver Parameters V7.0")[0]
                sub = self.renderings(out, "Add Constraint")[0]
                for rendering, control in ((main, "edit 1188"), (sub, "edit 1191"), (sub, "static 1190")):
                    self.assertEqual(self.control(rendering, control).endswith("hidden"), hidden, control)

    # ----- deleting and changing -----

    def test_deleting_the_only_block_empties_by_changing(self):
        saved = os.path.join(self.folder.name, "noblock.xlsx")
        out = self.ok([MENU, "click &Variables", "select 1037 $B$4:$D$4", "click &Delete", "click Cons&traints",
                       "click Close"], None, "--save", saved)
        self.assertEqual(self.records(out), ['SolverDelete CellRef:="$B$4:$D$4"',
                                             'SolverOK SetCell:="$F$12", MaxMinVal:=1, Valueof:=0, ByChange:="", Engine:=2'])
        self.assertIn('edit 1031 ""', self.renderings(out, "Solver Parameters V7.0")[-1][1])
        self.assertNotIn("solver_adj", self.names(saved))

    def test_commands_without_a_selection_say_so(self):
        cases = [
            (["click &Change"], "No constraint is selected to change."),
            (["click &Delete"], "No constraint is selected to delete."),
            (["click &Variables", "click &Change"], "No variables are selected to change."),
            (["click &Variables", "click &Delete"], "No Variables are selected to delete."),
        ]
        for lines, message in cases:
            with self.subTest(message):
                out = self.ok([MENU, *lines, "click Close"])
                self.assertEqual(self.boxes(out), [f'message box "Ambrel V7.0": {message} -> OK'])

    def test_cancel_in_a_sub_dialog_leaves_the_names_as_written_at_the_start(self):
        saved = os.path.join(self.folder.name, "cancelled.xlsx")
        out = self.ok([MENU, "type 1008 $F$11", "click &Add", "click Cancel", "click Close"], None, "--save", saved)
        names = self.names(saved)
        self.assertEqual(names["solver_opt"], "=Sheet1!$F$11")
        self.assertEqual(names["solver_num"], "=1")
        self.assertEqual(self.records(out), [PRODUCT_MIX_OK.replace("$F$12", "$F$11")])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
