#!/usr/bin/python3
"""A program's solve through the object model on the road a user takes: object lines run by
`xlhost run` solve the product-mix example through the Solver and read its engines and model
parameters; the optimum equals the one `xlhost solve` reaches on the same sheet.

    test_object_model_solve_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase

EXAMPLES = None


def cells(show_output):
    """The cells `xlhost show` printed: address -> value text."""
    out = {}
    for line in show_output.splitlines():
        parts = line.split("\t")
        if len(parts) >= 2 and parts[0][:1].isalpha() and parts[0][-1:].isdigit():
            out[parts[0]] = parts[1]
    return out


class ObjectModelSolveRoad(RoadCase):
    def run_lines(self, book, lines, save):
        script = os.path.join(self.folder.name, "objects.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        return self.run_xlhost("run", book, script, "--save", save)

    def shown(self, book):
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return cells(out)

    def test_optimize_reaches_the_optimum_of_the_macro_road(self):
        self.register()
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        by_objects = os.path.join(self.folder.name, "objects.xlsx")
        rc, out, err = self.run_lines(book, [
            'Set p = CreateObject("Ambrel32.Problem")',
            "p.Init",
            "Set s = p.Solver",
            "s.Optimize",
            "Print s.OptimizeStatus",
            "Set e = p.Engines.Item(1)",
            "Print e.Index, p.Engines.Item(e.Name).Index",
            "Print p.Model.Params.Count, p.Model.Params.Item(\"checkfor\").Name",
        ], by_objects)
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[0], "0")
        self.assertEqual(lines[1], "1\t1")
        self.assertEqual(lines[2], "15\tCheckFor")
        by_macro = os.path.join(self.folder.name, "macro.xlsx")
        rc, out, err = self.run_xlhost("solve", book, "--save", by_macro)
        self.assertEqual(rc, 0, err)
        solved, expected = self.shown(by_objects), self.shown(by_macro)
        changed = [a for a in expected if expected[a] != self.shown(book).get(a)]
        self.assertTrue(changed)
        for address in changed:
            self.assertEqual(solved.get(address), expected[address], address)
        self.assertIn("1425", expected.values())


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
