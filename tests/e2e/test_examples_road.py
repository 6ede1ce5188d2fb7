"""The README's commands and the example scripts, run as written: a newcomer copies them and gets
the optima `examples/README.md` gives. Commands run in a scratch folder that has `examples/` and
`build/release/bin/Ambrel32.xll` where the README's paths expect them, with a registry of its own.

  test_examples_road.py XLHOST EXAMPLES ADDIN"""
import os
import re
import shlex
import subprocess
import sys
import unittest
import zipfile

from xlhost_road import RoadCase

# Each example workbook's objective cell and optimum (examples/README.md).
OPTIMA = {"product-mix": ("F12", 1425), "blending": ("F12", 31.25), "knapsack": ("B13", 30),
          "portfolio": ("B11", 0.0097)}


def readme():
    with open(os.path.join(EXAMPLES, os.pardir, "README.md"), encoding="utf-8") as f:
        return f.read()


class ExamplesRoad(RoadCase):
    def setUp(self):
        super().setUp()
        os.symlink(os.path.abspath(EXAMPLES), os.path.join(self.folder.name, "examples"))
        bin_dir = os.path.join(self.folder.name, "build", "release", "bin")
        os.makedirs(bin_dir)
        # The add-in with its companion macro workbook, as the build leaves them side by side.
        for name in os.listdir(os.path.dirname(os.path.abspath(self.addin))):
            if name.startswith("Ambrel"):
                os.symlink(os.path.join(os.path.dirname(os.path.abspath(self.addin)), name), os.path.join(bin_dir, name))

    def command(self, line):
        """One command line as the README shows it, run in the scratch folder."""
        args = shlex.split(line)
        self.assertEqual(args[0], "xlhost")
        env = dict(os.environ, AMBREL_REGISTRY=self.registry)
        xlhost = os.path.abspath(self.xlhost)
        p = subprocess.run([xlhost, *args[1:]], cwd=self.folder.name, env=env, capture_output=True, text=True,
                           timeout=self.timeout)
        self.assertEqual(p.returncode, 0, f"{line}\n{p.stderr}{p.stdout}")
        return p.stdout

    def value(self, book, cell):
        rc, out, err = self.run_xlhost("show", book, cell)
        self.assertEqual(rc, 0, err)
        for line in out.splitlines():
            if line.startswith("Sheet1!" + cell + "\t"):
                return float(line.split("\t")[1])
        self.fail(f"no {cell} in {out}")

    def test_the_readme_commands_run_as_written(self):
        text = readme()
        start = text.index("    xlhost register build/release/bin/Ambrel32.xll")
        end = text.index("    xlhost unregister build/release/bin/Ambrel32.xll") + len("    xlhost unregister build/release/bin/Ambrel32.xll")
        lines = [line.strip() for line in text[start:end].splitlines()]
        def top():  # the scratch folder as a checkout's top; the fixture keeps its registry there too
            return {name for name in os.listdir(self.folder.name) if not name.startswith("registry.txt")}

        before = top()
        outputs = [self.command(line) for line in lines]
        # What the commands write lands in build/, which git ignores, never beside the sources.
        self.assertEqual(top(), before)
        built = os.path.join(self.folder.name, "build")
        self.assertIn("solver_opt\t=Sheet1!$F$12", outputs[1])
        self.assertEqual(outputs[2].strip(), "1600")
        self.assertAlmostEqual(self.value(os.path.join(built, "solved.xlsx"), "F12"), 1425)
        self.assertAlmostEqual(self.value(os.path.join(built, "by-macro.xlsx"), "F12"), 1425)
        self.assertEqual(outputs[5].split(), ["True", "1425"])
        self.assertEqual(outputs[6].splitlines()[0].split(), ["True", "36"])
        self.assertAlmostEqual(self.value(os.path.join(built, "new-model.xlsx"), "B3"), 36)
        with zipfile.ZipFile(os.path.join(built, "with-report.xlsx")) as book:
            self.assertIn('name="Answer Report 1"', book.read("xl/workbook.xml").decode())
        self.assertEqual(outputs[8].strip(), "0")
        self.assertTrue(outputs[9].splitlines()[-1].strip(), outputs[9])  # check-recalc's count line
        self.assertTrue(outputs[9].splitlines()[-1].startswith("formula cells "), outputs[9])

    def test_a_model_built_from_nothing_through_the_object_model(self):
        # The plants problem of Hillier and Lieberman's "Introduction to Operations Research"
        # (Wyndor Glass): maximise 3 x1 + 5 x2 with x1 <= 4, 2 x2 <= 12, 3 x1 + 2 x2 <= 18. The
        # book's optimum is x = (2, 6), profit 36, with shadow prices 0, 1.5 and 1 per hour; the
        # script's rows are the hours left (available - used >= 0), so their duals are 0, -1.5, -1.
        self.register()
        saved = os.path.join(self.folder.name, "new-model.xlsx")
        rc, out, err = self.run_xlhost("run", os.path.join(EXAMPLES, "empty.xlsx"),
                                       os.path.join(EXAMPLES, "new-model-objects.txt"), "--save", saved)
        self.assertEqual(rc, 0, err)
        first, plan, duals = out.splitlines()
        status, profit = first.split()
        self.assertEqual(status, "True")
        self.assertAlmostEqual(float(profit), 36, places=9)
        for got, want in zip([float(v) for v in plan.split() + duals.split()], [2, 6, 0, -1.5, -1]):
            self.assertAlmostEqual(got, want, places=9)
        # The model stays in the workbook's hidden names: a plain solve of the saved book finds it again.
        rc, out, err = self.run_xlhost("solve", saved)
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertEqual(result, 0)
        self.assertAlmostEqual(values["Sheet1!$B$3"], 36, places=6)

    def test_every_example_script_reaches_its_workbooks_optimum(self):
        self.register()
        for name, (cell, optimum) in OPTIMA.items():
            book = os.path.join(EXAMPLES, name + ".xlsx")
            for kind in ("macro", "dialog"):
                with self.subTest(book=name, script=kind):
                    saved = os.path.join(self.folder.name, f"{name}-{kind}.xlsx")
                    rc, out, err = self.run_xlhost("run" if kind == "macro" else "ui", book,
                                                   os.path.join(EXAMPLES, f"{name}-{kind}.txt"), "--save", saved)
                    self.assertEqual(rc, 0, err + out)
                    self.assertAlmostEqual(self.value(saved, cell), optimum, delta=1e-6 * max(1, abs(optimum)))
            with self.subTest(book=name, script="objects"):
                rc, out, err = self.run_xlhost("run", book, os.path.join(EXAMPLES, f"{name}-objects.txt"))
                self.assertEqual(rc, 0, err)
                status, value = out.split()
                self.assertEqual(status, "True")
                self.assertAlmostEqual(float(value), optimum, delta=1e-6 * max(1, abs(optimum)))

    def test_the_documents_name_only_example_files_there_are(self):
        root = os.path.join(EXAMPLES, os.pardir)
        documents = [os.path.join(root, "README.md")] + [
            os.path.join(root, "docs", name) for name in sorted(os.listdir(os.path.join(root, "docs")))]
        for document in documents:
            with open(document, encoding="utf-8") as f:
                for path in re.findall(r"examples/[\w.*-]*[\w*]", f.read()):
                    with self.subTest(document=os.path.basename(document), path=path):
                        pattern = os.path.join(root, path)
                        found = [p for p in os.listdir(EXAMPLES) if re.fullmatch(
                            os.path.basename(pattern).replace(".", r"\.").replace("*", ".*"), p)]
                        self.assertTrue(found, path)

    def test_the_readme_dialog_script_is_the_example_file_and_records_what_the_readme_shows(self):
        text = readme()
        marker = "`examples/product-mix-constraints-dialog.txt`:\n\n"
        block = text[text.index(marker) + len(marker):].split("\n\n")[0]
        path = os.path.join(EXAMPLES, "product-mix-constraints-dialog.txt")
        with open(path, encoding="utf-8") as f:
            self.assertEqual([line[4:] for line in block.splitlines()], f.read().splitlines())
        shown = re.search(r"product-mix-constraints-dialog.txt`\)\n\n((?:    record .*\n)+)", text).group(1)
        self.register()
        rc, out, err = self.run_xlhost("ui", os.path.join(EXAMPLES, "product-mix.xlsx"), path)
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.records(out), [line.strip()[len("record "):] for line in shown.splitlines()])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
