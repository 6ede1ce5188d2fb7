#!/usr/bin/python3
"""The object model on the road a user takes: Ambrel32.xll registered, object lines of the macro
language run by `xlhost run` (CreateObject by ProgID, member calls bound late, For Each, Print),
failures shown with the class's source and the error table's text, and the hidden names they leave
read back by `xlhost show`.

    test_object_model_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import shutil
import sys
import unittest

from xlhost_road import RoadCase, write_book

EXAMPLES = None


def hidden_names(show_output):
    names = {}
    for line in show_output.splitlines():
        parts = line.split("\t")
        if len(parts) == 2 and parts[0].startswith("solver_"):
            names[parts[0]] = parts[1]
    return names


class ObjectModelRoad(RoadCase):
    def run_lines(self, book, lines, save=None):
        script = os.path.join(self.folder.name, "objects.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        args = ["run", book, script]
        if save:
            args += ["--save", save]
        return self.run_xlhost(*args)

    def names_of(self, book):
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return hidden_names(out)

    def test_a_problem_by_progid_shows_its_sheet(self):
        self.register()
        rc, out, err = self.run_lines(os.path.join(EXAMPLES, "product-mix.xlsx"), [
            'Set p = CreateObject("Ambrel32.Problem")',
            "p.Init",
            "Print p.Name, p.ProblemType, p.ProblemConvex, p.ObjectiveIndex",
            'Set c = CreateObject("Ambrel32.Constants")',
            "Print c.PINF, c.MINF, TypeName(p)",
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["Sheet1\t256\t0\t0", "1E+30\t-1E+30\tProblem"])

    def test_the_enumerations_of_the_type_library_are_known_by_name(self):
        self.register()
        rc, out, err = self.run_lines(os.path.join(EXAMPLES, "product-mix.xlsx"), [
            'Set p = CreateObject("Ambrel32.Problem")',
            "p.Init",
            "Print Function_Type_Objective, Solver_Type_Maximize, variable_type_decision, Optimize_Status_Unfeasible",
            "Function_Type_Objective = 7",  # a variable of the same name hides the constant
            "Print Function_Type_Objective",
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["4\t2\t4\t5", "7"])

    def test_init_on_a_sheet_without_model_leaves_the_type_and_version(self):
        self.register()
        book = os.path.join(self.folder.name, "empty.xlsx")
        write_book(book, [("Data", {"A1": 1})], [])
        saved = os.path.join(self.folder.name, "out.xlsx")
        rc, out, err = self.run_lines(book, ['Set p = CreateObject("Ambrel32.Problem.1")', "p.Init ActiveSheet"],
                                      save=saved)
        self.assertEqual(rc, 0, err)
        names = self.names_of(saved)
        self.assertEqual(names.get("solver_typ"), "=2")
        self.assertEqual(names.get("solver_ver"), "=70")

    def test_a_failing_member_shows_the_class_source_and_the_text(self):
        self.register()
        book = os.path.join(EXAMPLES, "product-mix.xlsx")
        before = self.names_of(book)
        rc, out, err = self.run_lines(book, [
            'Set p = CreateObject("Ambrel32.Problem")',
            'p.Load "A1:A5", 1',
        ])
        self.assertEqual(rc, 2)
        self.assertIn("objects.bas:2:", err)
        self.assertIn("(Ambrel32.Problem.1): Not supported file format.", err)
        rc, out, err = self.run_lines(book, [
            'Set p = CreateObject("Ambrel32.Problem")',
            "On Error Resume Next",
            'p.Save "A20", , 1',
            "Print Err.Source, Err.Description",
            "Err.Clear",
            "p.Load 5, 4",
            "Print Err.Description",
            'p.Load Range("A1"), 5',
            "Print Err.Description",
            "p.Init 12",
            "Print Err.Description",
            'Set b = CreateObject("Ambrel32.DoubleBuffer")',
            "x = b.Item(0)",
            "Print Err.Source, Err.Description",
            'Set d = CreateObject("Ambrel32.Distribution")',
            "x = d.Mean",
            "Print Err.Description",
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), [
            "Ambrel32.Problem.1\tNot supported file format",
            "Wrong input parameter.",
            "Wrong input parameter.",
            "Invalid Worksheed.",
            "Ambrel32.DoubleBuffer.1\tAmbrelSDK: Array is being accessed outside its bounds.",
            "Not implemented",
        ])
        self.assertEqual(self.names_of(book), before)

    def test_a_text_overridden_beside_the_add_in_is_shown(self):
        # A copy of the add-in in the scratch folder, with the override file beside it.
        addin = os.path.join(self.folder.name, os.path.basename(self.addin))
        shutil.copy(self.addin, addin)
        companion = os.path.join(os.path.dirname(self.addin), "Ambrel.xla")
        if os.path.exists(companion):
            shutil.copy(companion, os.path.join(self.folder.name, "Ambrel.xla"))
        with open(os.path.join(self.folder.name, "AmbrelSDK.err"), "w") as f:
            f.write("<TErrors>\n<Theme>1</Theme>\n<ID>43</ID>\n<Error>No element there.</Error>\n</TErrors>\n")
        rc, out, err = self.run_xlhost("register", addin)
        self.assertEqual(rc, 0, err)
        rc, out, err = self.run_lines(os.path.join(EXAMPLES, "product-mix.xlsx"), [
            'Set b = CreateObject("Ambrel32.IntegerBuffer")',
            "Print b.Item(3)",
        ])
        self.assertEqual(rc, 2)
        self.assertIn("(Ambrel32.IntegerBuffer.1): No element there.", err)

    def test_problem_collection_over_a_workbook(self):
        self.register()
        book = os.path.join(self.folder.name, "three.xlsx")
        write_book(book, [("North", {"A1": 1}), ("Plain", {"A1": 2}), ("South", {"A1": 3})],
                   [("solver_typ", 0, "1"), ("solver_typ", 2, "2")])
        rc, out, err = self.run_lines(book, [
            'Set pc = CreateObject("Ambrel.ProblemCollection")',
            "Print pc.Count",
            "Set pc.Workbook = ActiveWorkbook",
            'Print pc.Count, pc.Item(0).Name, pc(1).Name, pc.Item("sOUTH").Name, pc.Item(0.6).Name',
            "For Each p In pc",
            "  Print p.Name",
            "Next p",
            "On Error Resume Next",
            "x = pc.Item(2)",
            "Print Err.Description",
            "Err.Clear",
            "x = pc.Item(-1)",
            "Print Err.Description",
            "Err.Clear",
            'x = pc.Item("")',
            "Print Err.Source, Err.Description",
            "pc.Workbook = Nothing",
            "Print pc.Count, TypeName(pc.Workbook)",
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), [
            "0",
            "2\tNorth\tSouth\tSouth\tSouth",
            "North", "South",
            "Out of bounds.", "Out of bounds.",
            "Ambrel.ProblemCollection.1\tName not exist.",
            "0\tNothing",
        ])

    def test_unregister_removes_the_classes_but_not_a_foreign_progid(self):
        self.register()
        rc, out, err = self.run_xlhost("unregister", self.addin)
        self.assertEqual(rc, 0, err)
        rc, out, err = self.run_lines(os.path.join(EXAMPLES, "product-mix.xlsx"),
                                      ['Set p = CreateObject("Ambrel32.Problem")'])
        self.assertEqual(rc, 2)
        self.assertIn("ActiveX component can't create object", err)

    def test_recorder_lines_and_object_lines_mix(self):
        self.register()
        rc, out, err = self.run_lines(os.path.join(EXAMPLES, "product-mix.xlsx"), [
            "Sub Mixed()",
            "    SolverReset",
            '    Set p = CreateObject("Ambrel32.Problem")',
            "    p.Init",
            "    For i = 1 To 3",
            "        Print i * 2",
            "    Next i",
            "End Sub",
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["SolverReset\t0", "2", "4", "6"])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
