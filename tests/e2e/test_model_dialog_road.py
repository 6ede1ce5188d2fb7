"""The Solver Model dialog on the road a user takes: Ambrel32.xll registered, the Solver Parameters
dialog opened from its menu item, its Model button, options changed, Close; what the recorder
receives and the hidden names the saved workbook keeps; the same recording replayed through
xlhost run on a fresh copy leaves the same names.

  test_model_dialog_road.py XLHOST EXAMPLES ADDIN"""
import os
import re
import sys
import unittest

from xlhost_road import RoadCase


def model_names(out):
    """The solver_ names of the model options that xlhost show lists, with their texts."""
    keys = ("solver_mod", "solver_mda", "solver_int", "solver_sel", "solver_irs", "solver_ifs", "solver_ism",
            "solver_iao", "solver_rdp", "solver_ntr", "solver_rtr", "solver_vol", "solver_dia", "solver_zym")
    found = {}
    for line in out.splitlines():
        m = re.match(r"\s*(solver_\w+)\s+(.*)$", line)
        if m and m.group(1) in keys:
            found[m.group(1)] = m.group(2).strip()
    return found


class ModelDialogRoad(RoadCase):
    def test_close_records_two_lines_and_writes_the_names_that_replay_to_the_same(self):
        self.register()
        book = os.path.join(EXAMPLES, "product-mix.xlsx")
        script = os.path.join(self.folder.name, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "click Model", "tab Diagnosis", "click Quadratic",
                               "tab Options", "click Sparse", "click Good", "tab Original",
                               "click \"Excel Interpreter\"", "click Close", "click Close"]) + "\n")
        saved = os.path.join(self.folder.name, "out.xlsx")
        rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
        self.assertEqual(rc, 0, err)
        self.assertIn('dialog "Solver Model"', out)
        recorded = [line[len("record "):] for line in out.splitlines() if line.startswith("record SolverModel")]
        self.assertEqual(recorded, [
            "SolverModel CheckFor:=4, SolveTransformed:=FALSE, ShowTransformations:=FALSE, ShowExceptions:=FALSE, "
            "DesiredModel:=2, Engines:=3, ReqSmooth:=FALSE",
            "SolverModel FastSetup:=FALSE, Sparse:=TRUE, ActiveOnly:=FALSE, InterActive:=FALSE, Interpreter:=2, "
            "UseZymFunctions:=FALSE"])
        rc, shown, err = self.run_xlhost("show", saved)
        self.assertEqual(rc, 0, err)
        names = model_names(shown)
        self.assertEqual(names.get("solver_mod"), "=2")
        self.assertEqual(names.get("solver_ism"), "=1")
        self.assertEqual(names.get("solver_sel"), "=3")
        self.assertEqual(names.get("solver_int"), "=2")
        # The recording replayed on a fresh copy of the workbook.
        macro = os.path.join(self.folder.name, "replay.bas")
        with open(macro, "w", encoding="utf-8") as f:
            f.write("\n".join(recorded) + "\n")
        replayed = os.path.join(self.folder.name, "replayed.xlsx")
        rc, out, err = self.run_xlhost("run", book, macro, "--save", replayed)
        self.assertEqual(rc, 0, err)
        rc, shown_again, err = self.run_xlhost("show", replayed)
        self.assertEqual(rc, 0, err)
        self.assertEqual(model_names(shown_again), names)


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
