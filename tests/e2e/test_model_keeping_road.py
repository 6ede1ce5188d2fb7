#!/usr/bin/python3
"""No road loses the model: calls that are refused, loads that find nothing and saves aimed at the
model leave every solver_ name and every cell of the workbook as they were, and the model still
solves to its optimum afterwards. Ambrel32.xll registered, macros in the recorder's syntax and
object lines run by `xlhost run`, dialogs driven by `xlhost ui`, the result read by `xlhost show`
and `xlhost solve`.

The product-mix example (max 20 B4 + 25 C4 + 35 D4 under wood, labour and finishing) has the
optimum 1425 (examples/README.md). With D4 <= 2.5 added its optimum is 1110 by hand: wood and
finishing bind, 4 B4 + 3 C4 = 187.5 and B4 + 2 C4 = 57.5 give B4 = 40.5, C4 = 8.5, and labour
2 (40.5 + 8.5) + 7.5 = 105.5 stays below 120.

    test_model_keeping_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

EXAMPLES = None
MIX = "product-mix.xlsx"
MIX_OPTIMUM = 1425
MENU = "menu Ambre&lite..."
# The names that define a model (a dialog's Close writes every option besides).
MODEL_NAMES = ("solver_opt", "solver_typ", "solver_adj", "solver_num", "solver_lhs", "solver_rel",
               "solver_rhs", "solver_eng")


def parse_show(output):
    """Every cell (value and formula) and every solver_ name of `xlhost show`."""
    cells, names = {}, {}
    for line in output.splitlines():
        parts = line.split("\t")
        if len(parts) >= 2 and "!" in parts[0]:
            cells[parts[0]] = tuple(parts[1:])
        elif len(parts) == 2 and parts[0].startswith("solver_"):
            names[parts[0]] = parts[1]
    return cells, names


class ModelKeepingRoad(RoadCase):
    maxDiff = None

    def setUp(self):
        super().setUp()
        self.register()

    def example(self, name=MIX):
        return self.copy_book(os.path.join(EXAMPLES, name))

    def script(self, lines, name="macro.bas"):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def run_lines(self, book, lines, *options):
        """The lines run by `xlhost run` on the book and saved to a new file: (output lines, saved)."""
        self.runs = getattr(self, "runs", 0) + 1
        saved = os.path.join(self.folder.name, f"after{self.runs}.xlsx")
        rc, out, err = self.run_xlhost("run", book, self.script(lines), "--save", saved, *options)
        self.assertEqual(rc, 0, err + out)
        return out.splitlines(), saved

    def ui(self, book, lines):
        """The user actions run by `xlhost ui` on the book, saved to a new file: (output, saved)."""
        saved = os.path.join(self.folder.name, "after-ui.xlsx")
        # The boxes these scripts meet are checked by their text and take their default button.
        rc, out, err = self.run_xlhost("ui", book, self.script(["answer default"] + list(lines), "ui.txt"), "--save",
                                       saved)
        self.assertEqual(rc, 0, err + out)
        return out, saved

    def snapshot(self, book):
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return parse_show(out)

    def optimum(self, book):
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertIn(result, (0, 2), out)
        return values

    def assert_kept(self, before_book, after_book, objective="Sheet1!$F$12", optimum=MIX_OPTIMUM, names=None):
        """Every cell and every solver_ name (or those that define the model: a dialog's Close
        writes the options too) unchanged, and the model solving to its optimum."""
        before, after = self.snapshot(before_book), self.snapshot(after_book)
        self.assertEqual(after[0], before[0])
        if names is None:
            self.assertEqual(after[1], before[1])
        else:
            self.assertEqual({k: v for k, v in after[1].items() if k.startswith(names)},
                             {k: v for k, v in before[1].items() if k.startswith(names)})
        self.assertAlmostEqual(self.optimum(after_book)[objective], optimum, places=4)

    # ----- queries on the first call of a process -----

    def test_size_query_answers_on_the_first_call_of_a_process(self):
        # Three variables (B4:D4), three constraint rows, three bounds (nonnegative), no integers;
        # the LP engine's limits come after. Each item by a fresh xlhost: the first call is the one
        # that builds the engine list.
        book = self.example()
        first = []
        for item in range(1, 9):
            out, _ = self.run_lines(book, [f"SolverSizeGet ItemNumber:={item}", f"SolverSizeGet ItemNumber:={item}"])
            once, again = (line.split("\t")[1] for line in out)
            self.assertEqual(once, again, f"item {item}")
            first.append(once)
        self.assertEqual(first[:4], ["3", "3", "3", "0"])
        self.assertTrue(all(int(v) > 0 for v in first[4:]), first)

    def test_model_query_answers_on_the_first_call_and_after_a_check(self):
        book = self.example()
        for item in range(1, 5):
            out, _ = self.run_lines(book, [f"SolverModelGet ItemNumber:={item}"])
            self.assertEqual(out, ["SolverModelGet\t0"], f"item {item}")
        # After a structure check of the written model: 3 variables, all linear; 4 functions (the
        # objective and three rows); no quadratic variables (item 3).
        out, _ = self.run_lines(book, ["SolverModel CheckFor:=2", "SolverModelCheck"]
                                + [f"SolverModelGet ItemNumber:={k}" for k in (1, 3, 4, 7)])
        self.assertEqual([line.split("\t")[1] for line in out[2:]], ["3", "0", "3", "4"])

    # ----- loads that find nothing -----

    def test_loads_that_find_no_saved_model_change_nothing(self):
        book = self.example()
        # A function-form save of the model beside it, to load as classic.
        out, zym = self.run_lines(book, ['SolverSave SaveArea:="$K$1", Format:=2, ModelName:="Plan"'])
        self.assertEqual(out, ["SolverSave\t0"])
        cases = {
            "empty cells": 'SolverLoad LoadArea:="$Z$1:$Z$5"',
            "texts": 'SolverLoad LoadArea:="$A$8:$A$10"',
            "function form read as classic": 'SolverLoad LoadArea:="$K$1:$K$8"',
            "unknown model name": 'SolverLoad LoadArea:="", Format:=2, ModelName:="NoSuch"',
            "merge of nothing": 'SolverLoad LoadArea:="$Z$1:$Z$5", Merge:=True',
        }
        for case, line in cases.items():
            with self.subTest(case):
                out, saved = self.run_lines(zym, [line])
                self.assertEqual(out, ["SolverLoad\t1"])
                self.assert_kept(zym, saved)

    def test_load_model_dialog_says_when_the_area_holds_no_model(self):
        book = self.example()
        out, saved = self.ui(book, [MENU, "click Options", 'click "&Load Model..."', 'type 1180 $Z$1:$Z$5',
                                    "click OK", "click &Replace", "click Cancel", "click Cancel", "click Close"])
        self.assertEqual(self.boxes(out), ['message box "Ambrel V7.0": Cannot load model from this area. -> OK'])
        self.assert_kept(book, saved, names=MODEL_NAMES)

    # ----- refused calls write nothing -----

    def test_refused_setters_leave_every_name_as_it_was(self):
        book = self.example()
        cases = [
            ('SolverOk SetCell:="$B$15", MaxMinVal:=7', "2"),
            ('SolverOk SetCell:="$E$8", MaxMinVal:=2, Valueof:=1E+31', "3"),
            ('SolverOk SetCell:="$E$8", ByChange:="$B$4", Engine:=9', "5"),
            ("SolverOptions MaxTime:=5, Iterations:=7, Precision:=7", "3"),
            ("SolverOptions MaxTime:=5, AssumeLinear:=False, Convergence:=2", "11"),
            ("SolverIntOptions MaxSubproblems:=10, MaxIntegerSols:=-5", "2"),
            ("SolverGRGOptions MaxTime:=5, Iterations:=6, Precision:=2", "3"),
            ("SolverLPOptions MaxTime:=5, Iterations:=\"many\"", "2"),
            ("SolverModel CheckFor:=2, SolveTransformed:=1, DesiredModel:=9", "5"),
        ]
        for line, code in cases:
            with self.subTest(line):
                out, saved = self.run_lines(book, [line])
                self.assertEqual(out[0].split("\t")[1], code)
                self.assert_kept(book, saved)

    # ----- the model's own cells are no save area -----

    def test_a_save_over_a_model_cell_is_refused(self):
        book = self.example()
        for area in ("$F$12", "$B$4", "$C$4:$C$20", "$E$9", "$F$10", "$F$5"):
            with self.subTest(area):
                # $F$5 grows into $F$5:$F$9 and so reaches the right side $F$8.
                out, saved = self.run_lines(book, [f'SolverSave SaveArea:="{area}"'])
                self.assertEqual(out, ["SolverSave\t-1"])
                self.assert_kept(book, saved)
        out, saved = self.run_lines(book, ['SolverSave SaveArea:="$H$1"'])
        self.assertEqual(out, ["SolverSave\t0"])
        self.assertAlmostEqual(self.optimum(saved)["Sheet1!$F$12"], MIX_OPTIMUM, places=4)

    def test_the_save_dialogs_proposed_area_keeps_off_the_model(self):
        # Opening the Solver Parameters dialog selects the objective; one OK in Save Model used to
        # write the saved model over it. The proposal is the first column right of the used range.
        book = self.example()
        out, saved = self.ui(book, [MENU, "click Options", 'click "&Save Model..."', "wait 100", "click OK",
                                    "click Cancel", "click Close"])
        opened = self.renderings(out, "Save Model")[0][1]
        self.assertIn('edit 1180 "$G$1:$G$6" focus', opened)
        self.assertIn('SolverSave SaveArea:="$G$1:$G$6", Format:=1, ModelName:="Sheet1"', self.records(out))
        before, after = self.snapshot(book), self.snapshot(saved)
        self.assertEqual({k: v for k, v in after[0].items() if not k.startswith("Sheet1!G")}, before[0])
        self.assertAlmostEqual(self.optimum(saved)["Sheet1!$F$12"], MIX_OPTIMUM, places=4)

    def test_the_save_dialog_refuses_an_area_on_the_model(self):
        book = self.example()
        out, saved = self.ui(book, [MENU, "click Options", 'click "&Save Model..."', "wait 100", "type 1180 $F$12",
                                    "click OK", "click Cancel", "click Cancel", "click Close"])
        self.assertEqual(self.boxes(out), ['message box "Ambrel V7.0": Cannot save model in this area. -> OK'])
        self.assert_kept(book, saved, names=MODEL_NAMES)

    # ----- cells of another workbook, and objectives of several cells -----

    def test_cells_of_another_workbook_are_refused(self):
        book = self.example()
        other = self.example("blending.xlsx")
        opening = f'Workbooks.Open "{other}"'
        back = 'Workbooks("product-mix.xlsx").Activate'
        cases = [
            ('SolverOk SetCell:="[blending.xlsx]Sheet1!$F$12"', "SolverOk\t1"),
            ('SolverOk SetCell:="$B$4:$D$4"', "SolverOk\t1"),
            ('SolverOk ByChange:="[blending.xlsx]Sheet1!$B$4:$D$4"', "SolverOk\t4"),
            ('SolverAdd CellRef:="[blending.xlsx]Sheet1!$B$4", Relation:=1, FormulaText:="1"', "SolverAdd\t1"),
            ('SolverAdd CellRef:="$B$4", Relation:=1, FormulaText:="[blending.xlsx]Sheet1!$B$4"', "SolverAdd\t3"),
            ('SolverAdd CellRef:="[blending.xlsx]Sheet1!$B$4"', "SolverAdd\t1"),
        ]
        for line, answer in cases:
            with self.subTest(line):
                out, saved = self.run_lines(book, [opening, back, line])
                self.assertEqual(out, [answer])
                self.assert_kept(book, saved)

    def test_the_dialog_refuses_an_objective_of_several_cells(self):
        book = self.example()
        out, saved = self.ui(book, [MENU, "type 1008 $B$4:$D$4", "click Close"])
        self.assertIn('message box "Ambrel V7.0": Target cell must be a single cell in the current workbook. -> OK',
                      self.boxes(out))
        self.assert_kept(book, saved, names=MODEL_NAMES)

    # ----- the user's notation -----

    def test_right_sides_in_the_users_notation(self):
        for options, text in (((), "2.5"), (("--decimal", ",", "--list-separator", ";"), "2,5")):
            with self.subTest(text=text):
                book = self.example()
                out, saved = self.run_lines(book, [f'SolverAdd CellRef:="$D$4", Relation:=1, FormulaText:="{text}"',
                                                   f'SolverOk MaxMinVal:=1, Valueof:="{text}"'], *options)
                self.assertEqual(out, ["SolverAdd\t0", "SolverOk\t0"])
                names = self.snapshot(saved)[1]
                self.assertEqual((names["solver_rhs2"], names["solver_val"]), ("=2.5", "=2.5"))
                values = self.optimum(saved)
                self.assertAlmostEqual(values["Sheet1!$F$12"], 1110, places=4)
                self.assertAlmostEqual(values["Sheet1!$B$4"], 40.5, places=4)
                self.assertAlmostEqual(values["Sheet1!$C$4"], 8.5, places=4)


    # ----- a model kept as model formulas -----

    def zym_book(self, name, engine='=ZymEngine("Standard LP/Quadratic", "")'):
        """max 3 A1 + 2 A2 with A1 + A2 <= 10 and 2 A1 + 2 A2 <= 16, A >= 0, kept only as model
        formulas (no solver_typ, no solver_num): by hand A1 = 8, A2 = 0, objective 24."""
        cells = {"A1": 1, "A2": 1, "C1": "=3*A1+2*A2", "E1": "=A1+A2", "F1": 10, "E2": "=2*A1+2*A2",
                 "J1": '=ZymObj(Sheet1!$C$1, "Max",0, "", "")', "J2": '=ZymVar(Sheet1!$A$1:$A$2, "", "")',
                 "J3": '=ZymCon(Sheet1!$E$1, "<=", Sheet1!$F$1, "", "")', "J4": '=ZymCon(Sheet1!$E$2, "<=", 16, "", "")',
                 "J5": '=ZymOption("AssumeNonNeg", 1, "")'}
        if engine:
            cells["J6"] = engine
        path = os.path.join(self.folder.name, name)
        write_book(path, [("Sheet1", cells)], [("solver_zym", 0, "1")])
        return path

    def test_a_model_kept_as_formulas_solves_by_macro_on_the_engine_it_names(self):
        book = self.zym_book("zym.xlsx")
        out, saved = self.run_lines(book, ["SolverSolve UserFinish:=True", "SolverOKGet ItemNumber:=11"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverOKGet\tStandard LP/Quadratic"])
        cells = self.snapshot(saved)[0]
        self.assertAlmostEqual(float(cells["Sheet1!C1"][0]), 24, places=5)
        self.assertAlmostEqual(float(cells["Sheet1!A1"][0]), 8, places=5)
        names = self.snapshot(saved)[1]
        self.assertEqual((names["solver_typ"], names["solver_eng"], names["solver_num"]), ("=1", "=2", "=2"))

    def test_a_function_form_save_writes_each_option_once_and_its_load_adds_no_name(self):
        book = self.example()
        out, saved = self.run_lines(book, ['SolverSave SaveArea:="$K$1", Format:=2, ModelName:="Plan"'])
        self.assertEqual(out, ["SolverSave\t0"])
        cells = self.snapshot(saved)[0]
        options = [v[1] for k, v in cells.items() if k.startswith("Sheet1!K") and "ZymOption(" in v[1]]
        named = [f.split('"')[1] for f in options]
        self.assertEqual(len(named), len(set(named)), options)
        self.assertFalse([f for f in options if "IntCutoff" in f], options)
        out, loaded = self.run_lines(saved, ["SolverReset", 'SolverLoad LoadArea:="", Format:=2, ModelName:="Plan"'])
        self.assertEqual(out, ["SolverReset\t0", "SolverLoad\t0"])
        self.assertNotIn("solver_kiv", self.snapshot(loaded)[1])
        self.assertAlmostEqual(self.optimum(loaded)["Sheet1!$F$12"], MIX_OPTIMUM, places=4)

    def test_reset_all_keeps_the_optimum(self):
        # A reset writes the values the engines take for missing names: the model (its cells kept
        # by a macro that defines it again) solves to the same optimum on every engine.
        book = self.example()
        define = ['SolverOk SetCell:="$F$12", MaxMinVal:=1, ByChange:="$B$4:$D$4"',
                  'SolverAdd CellRef:="$E$8:$E$10", Relation:=1, FormulaText:="$F$8:$F$10"',
                  "SolverOptions AssumeNonNeg:=True"]
        for engine in (1, 2, 3):
            with self.subTest(engine=engine):
                out, saved = self.run_lines(book, ["SolverReset"] + define + [f"SolverOk Engine:={engine}"])
                names = self.snapshot(saved)[1]
                self.assertEqual(float(names["solver_pre"][1:]), 1e-8)
                self.assertEqual(float(names["solver_cvg"][1:]), 1e-5)
                if engine != 3:  # the evolutionary engine's optimum is not exact
                    self.assertAlmostEqual(self.optimum(saved)["Sheet1!$F$12"], MIX_OPTIMUM, places=3)

    def test_refused_calls_through_object_lines_keep_the_model(self):
        # The same exports reached through Application.Run from object lines.
        book = self.example()
        cases = [
            ('Application.Run("SolverLoad", "$Z$1:$Z$5")', "1"),
            ('Application.Run("SolverLoad", "", False, 2, "NoSuch")', "1"),
            ('Application.Run("SolverOk", "$B$4:$D$4", 1)', "1"),
            ('Application.Run("SolverOk", "$F$12", 7)', "2"),
            ('Application.Run("SolverSave", "$F$12")', "-1"),
            ('Application.Run("SolverOptions", 5, 7, 9)', "3"),
        ]
        for call, answer in cases:
            with self.subTest(call):
                out, saved = self.run_lines(book, [f"Print {call}"])
                self.assertEqual(out, [answer])
                self.assert_kept(book, saved)

    def test_switching_the_macro_workbook_opens_and_closes_it(self):
        # Solver Model, Options: "Load V7 VBA Macros" off closes the companion workbook and keeps
        # the setting, so the next start leaves it closed; on again opens it.
        book = self.example()
        probe = ['Print Workbooks("Ambrel.xla").Name']
        switch = [MENU, "click Model", "tab Options", "click 1066", "click 1", "click Close"]
        for setting, opened in (("0", False), ("1", True)):
            with self.subTest(setting=setting):
                self.ui(book, switch)
                with open(self.registry, encoding="utf-8") as f:
                    self.assertIn(f'"LoadVBAMacros"=dword:0000000{setting}', f.read())
                rc, out, err = self.run_xlhost("run", book, self.script(probe))
                self.assertEqual((rc, out.strip()), (0, "Ambrel.xla") if opened else (2, ""), err)

    # ----- the stand-in spreadsheet -----

    def test_the_companion_workbook_is_no_member_of_workbooks(self):
        book = self.example()
        out, saved = self.run_lines(book, ["Print Workbooks.Count", "Workbooks(1).Activate",
                                           'SolverOk SetCell:="$F$12", MaxMinVal:=2', "Print ActiveWorkbook.Name",
                                           'Print Workbooks("Ambrel.xla").Name'])
        self.assertEqual(out, ["1", "SolverOk\t0", "product-mix.xlsx", "Ambrel.xla"])
        rc, out, err = self.run_xlhost("run", book, self.script(['Workbooks("Ambrel.xla").Activate']))
        self.assertEqual(rc, 2)
        self.assertIn("add-in", err)

    def protected_copy(self):
        """The product mix with its sheet protected in the file (sheetProtection)."""
        import zipfile
        source = os.path.join(EXAMPLES, MIX)
        path = os.path.join(self.folder.name, "protected.xlsx")
        with zipfile.ZipFile(source) as zin, zipfile.ZipFile(path, "w") as zout:
            for item in zin.infolist():
                data = zin.read(item.filename)
                if item.filename == "xl/worksheets/sheet1.xml":
                    data = data.replace(b"</sheetData>", b'</sheetData><sheetProtection sheet="1" objects="1"/>', 1)
                zout.writestr(item, data)
        return path

    def test_a_sheet_protected_in_its_file_refuses_writes_and_solves(self):
        book = self.protected_copy()
        out, _ = self.run_lines(book, ["Print ActiveSheet.ProtectContents"])
        self.assertEqual(out, ["True"])
        rc, out, err = self.run_xlhost("run", book, self.script(['Range("B4").Value = 5']))
        self.assertEqual(rc, 2)
        self.assertIn("protected sheet", err)
        rc, out, err = self.run_xlhost("ui", book, self.script(["answer default", MENU, "click Solve"], "ui.txt"))
        self.assertIn('message box "Ambrel": Active document is not a worksheet, is protected or is in shared '
                      'mode. -> OK', self.boxes(out))
        out, saved = self.run_lines(book, ["ActiveSheet.Unprotect", 'Range("Z1").Value = 5'])
        self.assertEqual(self.snapshot(saved)[0]["Sheet1!Z1"][0], "5")

    def test_a_reference_mixing_the_two_styles_is_refused(self):
        book = self.example()
        rc, out, err = self.run_xlhost("run", book, self.script(['Print Application.ConvertFormula("C3:D3", -4150, 1)']))
        self.assertNotEqual(out.strip(), "$C:$C:D3")
        out, _ = self.run_lines(book, ['Print Application.ConvertFormula("R3C3:R3C4", -4150, 1, 1)'])
        self.assertEqual(out, ["$C$3:$D$3"])


if __name__ == "__main__":
    ModelKeepingRoad.xlhost, EXAMPLES, ModelKeepingRoad.addin = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
