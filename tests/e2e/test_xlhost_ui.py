"""xlhost ui on the road a user takes: Ambrel32.xll registered, its menu item clicked from a script of
user actions, message boxes answered; a script that cannot be carried out names its line, saves
nothing and exits with 2.

  test_xlhost_ui.py XLHOST EXAMPLES ADDIN"""
import os
import sys
import unittest

from xlhost_road import RoadCase


class UiScript(RoadCase):
    def run_ui(self, lines, *extra):
        script = os.path.join(self.folder.name, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        book = os.path.join(EXAMPLES, "product-mix.xlsx")
        return self.run_xlhost("ui", book, script, *extra)

    def test_the_menu_item_opens_the_dialog_and_a_message_box_is_answered(self):
        self.register()
        rc, out, err = self.run_ui(["# the add-in's item on the Tools menu", "menu Ambre&lite...",
                                    "answer Cancel", "click 1018", "click Close"])
        self.assertEqual(rc, 0, err)
        self.assertIn('dialog "Solver Parameters V7.0"', out)
        self.assertIn('message box "Ambrel V7.0": Reset all Solver options and cell selections? -> Cancel', out)

    def test_a_script_that_cannot_be_carried_out_names_its_line_and_saves_nothing(self):
        saved = os.path.join(self.folder.name, "out.xlsx")
        cases = [
            (["frobnicate"], ':1: unknown action "frobnicate"'),
            (["", "click OK"], ':2: no dialog is open for "click"'),
            (["menu No Such Item"], ':1: no menu item "No Such Item"'),
            (["answer Maybe"], ':1: no message-box button "Maybe"'),
            (["wait soon"], ":1: wait needs a number of milliseconds"),
            (["pick Nowhere!B3"], ':1: no sheet "Nowhere"'),
        ]
        for lines, message in cases:
            with self.subTest(lines=lines):
                rc, out, err = self.run_ui(lines, "--save", saved)
                self.assertEqual(rc, 2)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(saved))

    def test_comments_labels_and_menu_captions_read_as_a_user_writes_them(self):
        self.register()
        saved = os.path.join(self.folder.name, "out.xlsx")
        rc, out, err = self.run_ui(["menu Ambrelite...            # the access key may be left out",
                                    'click "&Add"   # Add Constraint',
                                    'type "Cell Reference" $B$4:$D$4   # the label names the edit after it',
                                    "select 1026 >=",
                                    "type Constraint: 0",
                                    "click OK", "click Close"], "--save", saved)
        self.assertEqual(rc, 0, err)
        self.assertIn('record SolverAdd CellRef:="$B$4:$D$4", Relation:=3, FormulaText:="0", Comment:=""', out)
        self.assertNotIn("#", "".join(line for line in out.splitlines() if line.startswith("record")))

    def test_an_unknown_menu_item_lists_the_items_there_are(self):
        self.register()
        rc, out, err = self.run_ui(["menu Solver..."])
        self.assertEqual(rc, 2)
        self.assertIn('no menu item "Solver..."; the items are:', err)
        self.assertIn('"Ambre&lite..."', err)

    def test_a_message_box_left_unanswered_ends_the_run_unless_defaults_were_asked_for(self):
        self.register()
        saved = os.path.join(self.folder.name, "out.xlsx")
        reset = ["menu Ambre&lite...", "click 1018", "click Close"]
        rc, out, err = self.run_ui(reset, "--save", saved)
        self.assertEqual(rc, 2)
        self.assertIn(':2: a message box the script does not answer: "Ambrel V7.0": Reset all Solver options and '
                      'cell selections?', err)
        self.assertFalse(os.path.exists(saved))
        rc, out, err = self.run_ui(["answer default"] + reset, "--save", saved)
        self.assertEqual(rc, 0, err)
        self.assertIn("Reset all Solver options and cell selections? -> OK", out)

    def test_the_trial_dialog_is_waited_for_and_cancelling_at_the_end_closes_each_dialog_once(self):
        self.register()
        pause = ["menu Ambre&lite...", "click Options", "click 1066", "click OK", "click Solve"]
        # No wait between Continue and the next pause: the dialog closing on its timer is waited for.
        rc, out, err = self.run_ui(pause + ["click Continue", "click Stop", "click OK"])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.count('open\ndialog "Show Trial Solution"'), 2)
        # A script that ends on a pause of a long solve: each open dialog closes once, and the
        # solve's later pauses are not printed.
        book = os.path.join(EXAMPLES, "portfolio.xlsx")
        script = os.path.join(self.folder.name, "pause.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(pause) + "\n")
        rc, out, err = self.run_xlhost("ui", book, script)
        self.assertEqual(rc, 2)
        self.assertIn("the script ended while a dialog is open", err)
        self.assertLessEqual(out.count('dialog "Show Trial Solution"'), 2)

    def test_a_pick_without_a_dialog_reaches_the_sheet(self):
        rc, out, err = self.run_ui(["pick B3:C5", "key Down"])
        self.assertEqual(rc, 0, err)


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
