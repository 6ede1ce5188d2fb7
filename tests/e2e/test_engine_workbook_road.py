#!/usr/bin/python3
"""An engine that comes with its own macro workbook, on the road a user takes: the test build of the
add-in (which registers "Test Engine", index 3, library EngineTest.DLL, workbook EngineTest.xla)
registered from a folder that also holds the engine library, its workbook (written here, with the
sheet "Reports") and the workbook's macro module; a macro in the recorder's syntax run by
`xlhost run`, and `xlhost solve`. The engine's macros print what they were handed on stderr.

    test_engine_workbook_road.py XLHOST EXAMPLES_FOLDER ENGINE_ADDIN_FOLDER
"""
import os
import shutil
import sys
import unittest

import openpyxl

from xlhost_road import RoadCase

EXAMPLES = None
ENGINE_ADDIN = None


def create_reports(flags):
    """The log line of CreateReports for the product mix's result 0 (class 1, qualifier 0, no outline)
    with the selection flags given; the macro runner hands arrays zero-based and the corner cell as
    its external address."""
    return "EngineTest CreateReports(r8 0, r8 1, r8 0, False, array 0 " + flags + ", \"'[product-mix.xlsx]Sheet1'!$A$1\")"


class EngineWorkbookRoad(RoadCase):
    def setUp(self):
        super().setUp()
        addin_folder = os.path.join(self.folder.name, "addin")
        os.mkdir(addin_folder)
        # Copies, not links: the add-in finds its folder from its module's real path.
        for name in ("Ambrel32.xll", "Ambrel.xla", "EngineTest.DLL", "EngineTest.xla.macros"):
            shutil.copy(os.path.join(ENGINE_ADDIN, name), os.path.join(addin_folder, name))
        book = openpyxl.Workbook()
        reports = book.active
        reports.title = "Reports"
        for row, title in enumerate(("Answer", "Summary", "Solutions"), start=1):
            reports.cell(row=row, column=1, value=title)
        written = os.path.join(addin_folder, "EngineTest.xlsx")
        book.save(written)
        os.rename(written, os.path.join(addin_folder, "EngineTest.xla"))
        self.addin = os.path.join(addin_folder, "Ambrel32.xll")
        self.register()
        self.book = os.path.join(self.folder.name, "product-mix.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), self.book)

    def run_lines(self, lines):
        out, err, saved = self.run_macro(self.book, lines)
        return out, [line for line in err.splitlines() if line.startswith("EngineTest ")], saved

    def variables(self, book):
        rc, out, err = self.run_xlhost("show", book, "B4:D4")
        self.assertEqual(rc, 0, err)
        return [line.split("\t")[1] for line in out.splitlines() if "!" in line.split("\t")[0]]

    DEFINE = ['SolverOk SetCell:="$F$12", MaxMinVal:=1, ByChange:="$B$4:$D$4", Engine:=4',
              "SolverSolve UserFinish:=True"]

    def test_finish_makes_the_requested_reports_with_the_engines_create_reports_macro(self):
        out, calls, saved = self.run_lines(self.DEFINE + ["SolverFinish KeepFinal:=1, ReportArray:=Array(2, 1)",
                                                          "SolverReset"])
        self.assertTrue(all(line.endswith("\t0") for line in out), out)
        # The finish reads the report titles (the workbook's macro GetReports, then its sheet
        # "Reports", "Solutions" left out) and makes each selected report in list order with
        # CreateReports, A1 of the user's sheet as the corner; the reset asks the engine's workbook
        # for its defaults and saves them.
        self.assertEqual(calls, [
            "EngineTest GetReports(r8 0, r8 1, r8 0)",
            create_reports("{True, False}"),
            create_reports("{False, True}"),
            "EngineTest SetEngineDefaults()",
            "EngineTest SaveEngineSettings()",
        ])
        self.assertEqual(self.variables(saved), ["1", "1", "1"])  # the test engine's final point, kept

    def test_finish_restores_after_the_reports(self):
        start = self.variables(self.book)
        out, calls, saved = self.run_lines(self.DEFINE + ['SolverFinish KeepFinal:=2, ReportDesc:=Array("summary")'])
        self.assertTrue(all(line.endswith("\t0") for line in out), out)
        self.assertEqual(calls[-1], create_reports("{False, True}"))
        self.assertEqual(self.variables(saved), start)

    def test_xlhost_solve_shows_the_engines_own_result_message(self):
        out, calls, saved = self.run_lines(self.DEFINE[:1])
        rc, out, err = self.run_xlhost("solve", saved)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines()[0].split("\t"), ["Result 0", "Test Engine finished with code 0."])
        self.assertIn("EngineTest GetResultMsg(r8 0)", err.splitlines())


    def test_the_dialogs_options_and_solve_use_the_engines_workbook(self):
        """Through xlhost ui: choosing the engine loads its settings; Options runs GetEngineSettings and
        ShowOptions with the engine's slot words, its four limits and the model's four sizes; Solve
        saves the settings first, and the report chosen in Solver Results is made by CreateReports."""
        script = os.path.join(self.folder.name, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "select 1013 Test Engine", "click Options",
                               "click Solve", "select 1044 Summary", "click OK"]) + "\n")
        saved = os.path.join(self.folder.name, "saved.xlsx")
        rc, out, err = self.run_xlhost("ui", self.book, script, "--save", saved)
        self.assertEqual(rc, 0, err + out)
        calls = [line for line in err.splitlines() if line.startswith("EngineTest ")]
        self.assertEqual(calls[:4], [
            "EngineTest GetEngineSettings()",
            "EngineTest GetEngineSettings()",
            "EngineTest ShowOptions(r8 6, r8 7, array 0 {r8 50, r8 60, r8 70, r8 80}, array 0 {r8 3, r8 3, r8 3, r8 0})",
            "EngineTest SaveEngineSettings()",
        ])
        self.assertIn(create_reports("{False, True}"), calls)
        self.assertEqual(self.variables(saved), ["1", "1", "1"])  # kept by Solver Results' OK


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, ENGINE_ADDIN = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
