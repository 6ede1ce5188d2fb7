"""The README's commands and the example scripts, run as written: a newcomer copies them and gets
the optima `examples/README.md` gives. Commands run in a scratch folder that has `examples/` and
`build/release/bin/Ambrel32.xll` where the README's paths expect them, with a registry of its own.

  test_examples_road.py XLHOST EXAMPLES ADDIN"""
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import unittest
import zipfile

from xlhost_road import RoadCase

# Each example workbook's objective cell and optimum (examples/README.md).
OPTIMA = {"product-mix": ("F12", 1425), "blending": ("F12", 31.25), "knapsack": ("B13", 30),
          "portfolio": ("B11", 0.0097)}


def document(*path):
    """A document of the checkout, by its path from the top."""
    with open(os.path.join(EXAMPLES, os.pardir, *path), encoding="utf-8") as f:
        return f.read()


def readme():
    return document("README.md")


def indented_block(text, after):
    """The block indented by four blanks that follows the text `after` and an empty line."""
    start = text.index(after) + len(after)
    block = text[start:].lstrip("\n").split("\n\n")[0]
    return [line[4:] for line in block.splitlines()]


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

    def test_the_readme_test_command_limits_its_jobs_and_its_pattern_selects_tests(self):
        # scripts/test as the README prints the command, with cmake, ctest and the package set-up
        # replaced by stand-ins that note their arguments: JOBS reaches the build and ctest alike.
        line = re.search(r"^    (JOBS=.* scripts/test .*)$", readme(), re.M).group(1)
        words = shlex.split(line)
        settings = dict(word.split("=", 1) for word in words if re.fullmatch(r"[A-Z]+=\S*", word))
        arguments = words[words.index("scripts/test") + 1:]
        tree = os.path.join(self.folder.name, "tree")
        stubs = os.path.join(self.folder.name, "stubs")
        log = os.path.join(self.folder.name, "calls.txt")
        os.makedirs(os.path.join(tree, "scripts"))
        os.makedirs(stubs)
        shutil.copy(os.path.join(EXAMPLES, os.pardir, "scripts", "test"), os.path.join(tree, "scripts", "test"))
        for path, text in [(os.path.join(tree, "scripts", "setup"), "#!/bin/sh\nexit 0\n")] + [
                (os.path.join(stubs, tool), f'#!/bin/sh\necho "{tool} $*" >> "$CALLS"\n') for tool in ("cmake", "ctest")]:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        env = dict(os.environ, PATH=stubs + os.pathsep + os.environ["PATH"], CALLS=log, **settings)
        p = subprocess.run([os.path.join(tree, "scripts", "test"), *arguments], env=env, capture_output=True,
                           text=True, timeout=self.timeout)
        self.assertEqual(p.returncode, 0, p.stderr + p.stdout)
        with open(log, encoding="utf-8") as f:
            calls = f.read().splitlines()
        jobs, preset = settings["JOBS"], settings["PRESETS"]
        self.assertEqual(calls, [f"cmake --preset {preset}", f"cmake --build --preset {preset} -j {jobs}",
                                 f"ctest --preset {preset} -j {jobs} " + " ".join(arguments)])
        # Every -R pattern the README gives (not the placeholder PATTERN) selects tests of this build.
        ctest = shutil.which("ctest")
        if not ctest:
            self.skipTest("no ctest on the PATH")
        build = os.path.dirname(os.path.dirname(os.path.abspath(self.xlhost)))
        patterns = set(re.findall(r"-R (\w+)", readme())) - {"PATTERN"}
        self.assertIn(arguments[arguments.index("-R") + 1], patterns)
        for pattern in sorted(patterns):
            with self.subTest(pattern=pattern):
                listed = subprocess.run([ctest, "--test-dir", build, "-N", "-R", pattern], capture_output=True,
                                        text=True, timeout=self.timeout).stdout
                names = re.findall(r"Test +#\d+: (\S+)", listed)
                self.assertTrue(names, listed)
                self.assertFalse([name for name in names if name.endswith("_NOT_BUILT")], listed)

    def test_the_readme_lists_every_benchmark_program_cmake_declares(self):
        # Every add_executable(bench_...) of bench/, built here or not (two need optional libraries).
        root = os.path.join(EXAMPLES, os.pardir)
        declared = set()
        for folder, _, files in os.walk(os.path.join(root, "bench")):
            if "CMakeLists.txt" in files:
                with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                    declared |= set(re.findall(r"add_executable\((bench_\w+)", f.read()))
        self.assertIn("bench_recalc", declared)
        listed = set(re.findall(r"^- `(bench_\w+)`", readme(), re.M)) | set(re.findall(r"; `(bench_\w+)`", readme()))
        self.assertEqual(sorted(declared - listed), [])
        bin_folder = os.path.dirname(os.path.abspath(self.xlhost))
        built = {name for name in os.listdir(bin_folder) if name.startswith("bench_")}
        self.assertEqual(sorted(built - declared), [])

    def test_the_readme_demo_command_limits_its_build_jobs(self):
        # scripts/demo as the README prints it with JOBS, cmake, the package set-up and the built
        # xlhost replaced by stand-ins that note their arguments: JOBS reaches the build; a count
        # that is no whole number of at least 1 is refused before anything runs.
        line = re.search(r"`(JOBS=\d+ scripts/demo)`", " ".join(readme().split())).group(1)
        jobs = line.split()[0].split("=", 1)[1]
        tree = os.path.join(self.folder.name, "tree")
        stubs = os.path.join(self.folder.name, "stubs")
        log = os.path.join(self.folder.name, "calls.txt")
        for folder in (os.path.join(tree, "scripts"), os.path.join(tree, "build", "release", "bin"), stubs):
            os.makedirs(folder)
        shutil.copy(os.path.join(EXAMPLES, os.pardir, "scripts", "demo"), os.path.join(tree, "scripts", "demo"))
        noting = '#!/bin/sh\necho "{} $*" >> "$CALLS"\n'
        for path, text in [(os.path.join(tree, "scripts", "setup"), "#!/bin/sh\nexit 0\n"),
                           (os.path.join(tree, "build", "release", "bin", "xlhost"), noting.format("xlhost")),
                           (os.path.join(stubs, "cmake"), noting.format("cmake"))]:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        env = dict(os.environ, PATH=stubs + os.pathsep + os.environ["PATH"], CALLS=log, JOBS=jobs)
        p = subprocess.run([os.path.join(tree, "scripts", "demo")], env=env, capture_output=True, text=True,
                           timeout=self.timeout)
        self.assertEqual(p.returncode, 0, p.stderr + p.stdout)
        with open(log, encoding="utf-8") as f:
            calls = f.read().splitlines()
        self.assertEqual(calls[:2], ["cmake --preset release",
                                     f"cmake --build --preset release -j {jobs} --target xlhost Ambrel32"])
        self.assertTrue(all(call.startswith("xlhost ") for call in calls[2:]), calls)
        os.remove(log)
        for wrong in ("0", "two", "-1"):
            with self.subTest(JOBS=wrong):
                p = subprocess.run([os.path.join(tree, "scripts", "demo")], env=dict(env, JOBS=wrong),
                                   capture_output=True, text=True, timeout=self.timeout)
                self.assertEqual(p.returncode, 2, p.stdout)
                self.assertIn(f"JOBS={wrong}", p.stderr)
                self.assertFalse(os.path.exists(log))

    def test_the_evolutionary_example_gives_the_values_solving_md_prints(self):
        text = document("docs", "solving.md")
        with open(os.path.join(EXAMPLES, "evolutionary-limits.txt"), encoding="utf-8") as f:
            script = f.read().splitlines()
        start = text.index("      ' The Evolutionary engine")
        block = text[start:].split("\n\n")[0]
        self.assertEqual([line[6:] for line in block.splitlines()], script)
        paragraph = text[start + len(block):].split("\n\n")[1]
        line = re.search(r"`(xlhost run examples/empty\.xlsx examples/evolutionary-limits\.txt --stop-at-pause)`",
                         " ".join(paragraph.split())).group(1)
        printed = re.findall(r"\(`(-?[0-9.]+)`\)", paragraph)
        self.register()
        out = self.command(line).splitlines()
        self.assertEqual(out, ["SolverReset\t0", "SolverOk\t0", "SolverAdd\t0", "SolverAdd\t0", "SolverEVOptions\t0",
                               "SolverSolve\t23", printed[0], "SolverFinish\t0", "SolverLimOptions\t0",
                               "SolverSolve\t23", printed[1]])

    def test_procedures_and_object_lines_print_what_macros_md_shows(self):
        text = document("docs", "macros.md")
        script_lines = indented_block(text, "On `examples/product-mix.xlsx`:\n")
        shown = indented_block(text, script_lines[-1] + "\n\nprints\n")
        script = os.path.join(self.folder.name, "mixed.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(script_lines) + "\n")
        self.register()
        rc, out, err = self.run_xlhost("run", os.path.join(EXAMPLES, "product-mix.xlsx"), script)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), shown)
        # The form the text warns of: a procedure inside an object line stops the script.
        with open(script, "w", encoding="utf-8") as f:
            f.write("Print SolverSizeGet(1)\n")
        rc, out, err = self.run_xlhost("run", os.path.join(EXAMPLES, "product-mix.xlsx"), script)
        self.assertEqual(rc, 2)
        self.assertIn("run-time error 438", err)
        self.assertIn("run-time error 438", " ".join(text.split()))

    def solve_typed_model(self, lines):
        """`xlhost solve` of a model typed onto examples/empty.xlsx by the script lines: (first line, second line)."""
        script = os.path.join(self.folder.name, "model.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        book = os.path.join(self.folder.name, "model.xlsx")
        rc, out, err = self.run_xlhost("run", os.path.join(EXAMPLES, "empty.xlsx"), script, "--save", book)
        self.assertEqual(rc, 0, err)
        rc, out, err = self.run_xlhost("solve", book, "--stop-at-pause")
        self.assertEqual(rc, 0, err)
        return out.splitlines()[:2]

    def test_a_function_the_stand_in_lacks_fails_on_both_roads_as_the_readme_says(self):
        text = " ".join(readme().split())
        recalculation = re.search(r"On the recalculation road .*? result 12, \"(.*?)\";", text).group(1)
        interpreter = re.search(r"on the interpreter road, .*? naming the function too, \"(.*?)\"\.", text).group(1)
        self.register()
        model = ['Range("A1").Value = 1', 'Range("B3").Formula = "=IFNA(A1*2,0)"', "SolverReset",
                 'SolverOk SetCell:="$B$3", MaxMinVal:=1, ByChange:="$A$1", Engine:=1',
                 'SolverAdd CellRef:="$A$1", Relation:=1, FormulaText:="3"']
        for road, extra, message in [("interpreter", [], interpreter),
                                     ("recalculation", ["SolverModel Interpreter:=2"], recalculation)]:
            with self.subTest(road=road):
                first, second = self.solve_typed_model(model + extra)
                self.assertEqual(first, "Result 12\t" + message)
                # No second line of advice: the other road fails the same way.
                self.assertTrue(second.startswith("Objective\t"), second)

    def test_the_roads_solving_md_gives_for_each_writer_of_solver_dia(self):
        text = " ".join(document("docs", "solving.md").split())
        self.register()
        # (what the text says, the line run on the product mix, which has no solver_mda, solver_dia after it)
        for said, line, written in [
                ("`SolverReset` writes 5", "SolverReset", "5"),
                ("`SolverModel Interpreter:=2` writes 1", "SolverModel Interpreter:=2", "1"),
                ("`SolverModel CheckFor:=4, Interpreter:=1` writes 5", "SolverModel CheckFor:=4, Interpreter:=1", "5"),
                ("(`CheckFor:=1` to `3` write 2 to 4)", "SolverModel CheckFor:=1", "2"),
                ("(`CheckFor:=1` to `3` write 2 to 4)", "SolverModel CheckFor:=3, Interpreter:=1", "4"),
                ("`SolverModel Interpreter:=1` alone, on a workbook without `solver_mda`, writes 1",
                 "SolverModel Interpreter:=1", "1")]:
            with self.subTest(line=line):
                self.assertIn(said, text)
                self.assertIn(f"solver_dia\t={written}", self.command_on_book("product-mix", [line]))
        # The table names each road by its button under "Solve With" in the Solver Model dialog.
        said = re.findall(r'\("(\w+ Interpreter)" under "Solve With"|\("(\w+ Interpreter)" there\)', text)
        self.assertEqual([a or b for a, b in said], ["ZYM Interpreter", "Excel Interpreter"])
        script = os.path.join(self.folder.name, "model-dialog.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("menu Ambre&lite...\nclick Model\nclick Close\nclick Close\n")
        rc, out, err = self.run_xlhost("ui", os.path.join(EXAMPLES, "product-mix.xlsx"), script)
        self.assertEqual(rc, 0, err + out)
        controls = self.renderings(out, "Solver Model")[0][1]
        group = controls.index('group -1 "Solve With"')
        self.assertEqual([line.split('"')[1].replace("&", "") for line in controls[group + 1:group + 3]],
                         ["ZYM Interpreter", "Excel Interpreter"])
        # The bundled examples have no solver_dia: they are solved on the recalculation road.
        for name in OPTIMA:
            with self.subTest(book=name):
                rc, out, err = self.run_xlhost("show", os.path.join(EXAMPLES, name + ".xlsx"))
                self.assertEqual(rc, 0, err)
                self.assertNotIn("solver_dia", out)

    def command_on_book(self, name, lines):
        """The model names of the example workbook after the script lines ran on it (`xlhost show`)."""
        script = os.path.join(self.folder.name, "lines.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        saved = os.path.join(self.folder.name, "after.xlsx")
        rc, out, err = self.run_xlhost("run", os.path.join(EXAMPLES, name + ".xlsx"), script, "--save", saved)
        self.assertEqual(rc, 0, err)
        rc, out, err = self.run_xlhost("show", saved, "A1")
        self.assertEqual(rc, 0, err)
        return out

    def test_the_size_limits_solving_md_gives_per_engine(self):
        self.register()

        def constraints(engine, count):
            return self.solve_typed_model([
                'Range("B1").Value = 1', 'Range("B2").Formula = "=B1"', f'Range("C1:C{count}").Formula = "=$B$1"',
                "SolverReset", f'SolverOk SetCell:="$B$2", MaxMinVal:=1, ByChange:="$B$1", Engine:={engine}',
                f'SolverAdd CellRef:="$C$1:$C${count}", Relation:=1, FormulaText:="10"',
                'SolverAdd CellRef:="$B$1", Relation:=3, FormulaText:="0"',
                'SolverAdd CellRef:="$B$1", Relation:=1, FormulaText:="20"'])[0]

        for engine, limit in [(1, 100), (3, 100), (2, 8192)]:
            with self.subTest(engine=engine):
                self.assertNotEqual(constraints(engine, limit).split("\t")[0], "Result 8")
                self.assertEqual(constraints(engine, limit + 1), "Result 8\tToo many constraints.")
        for engine in (1, 2, 3):
            with self.subTest(engine=engine, variables=201):
                first = self.solve_typed_model([
                    'Range("A1:A201").Value = 1', 'Range("B1").Formula = "=SUM(A1:A201)"', "SolverReset",
                    f'SolverOk SetCell:="$B$1", MaxMinVal:=1, ByChange:="$A$1:$A$201", Engine:={engine}',
                    'SolverAdd CellRef:="$A$1:$A$201", Relation:=1, FormulaText:="3"',
                    'SolverAdd CellRef:="$A$1:$A$201", Relation:=3, FormulaText:="0"'])[0]
                self.assertEqual(first, "Result 8\tToo many adjustable cells.")


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
