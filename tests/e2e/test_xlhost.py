#!/usr/bin/python3
"""xlhost from the command line: show and eval on the example workbooks print the values and
model names expected (computed by hand from the examples' data), --save writes a file that
loads again; xlm, run, solve and register/unregister reach a small test add-in module; bad files
and bad usage end with exit code 2 and one line on stderr.

    test_xlhost.py XLHOST EXAMPLES_FOLDER TEST_ADDIN
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

XLHOST = EXAMPLES = ADDIN = None


def run(*args, env=None):
    p = subprocess.run([XLHOST, *args], capture_output=True, text=True, timeout=120,
                       env=None if env is None else {**os.environ, **env})
    return p.returncode, p.stdout, p.stderr


def book(name):
    return os.path.join(EXAMPLES, name)


def cells(stdout):
    """address -> (value, formula) of show's cell lines."""
    out = {}
    for line in stdout.splitlines():
        parts = line.split("\t")
        if len(parts) == 3 and "!" in parts[0]:
            out[parts[0]] = (parts[1], parts[2])
    return out


def names(stdout):
    return dict(line.split("\t") for line in stdout.splitlines() if line.startswith("solver_"))


class Show(unittest.TestCase):
    def test_product_mix_used_range_and_model(self):
        rc, out, err = run("show", book("product-mix.xlsx"))
        self.assertEqual(rc, 0, err)
        c = cells(out)
        # Starting plan 10 of each: profit 10*(20+25+35); wood 10*(4+3+5); labour 10*(2+2+3).
        self.assertEqual(c["Sheet1!E5"], ("800", "=SUMPRODUCT($B$4:$D$4,B5:D5)"))
        self.assertEqual(c["Sheet1!F12"], ("800", "=E5"))
        self.assertEqual(c["Sheet1!E8"][0], "120")
        self.assertEqual(c["Sheet1!E9"][0], "70")
        self.assertEqual(c["Sheet1!B3"], ("Tables", ""))
        self.assertNotIn("Sheet1!A2", c)  # blanks of the used range are not listed
        n = names(out)
        self.assertEqual(n["solver_opt"], "=Sheet1!$F$12")
        self.assertEqual(n["solver_typ"], "=1")
        self.assertEqual(n["solver_adj"], "=Sheet1!$B$4:$D$4")
        self.assertEqual(n["solver_lhs1"], "=Sheet1!$E$8:$E$10")
        self.assertEqual(n["solver_rhs1"], "=Sheet1!$F$8:$F$10")
        self.assertEqual(n["solver_eng"], "=2")
        self.assertEqual(n["solver_neg"], "=1")

    def test_ranges_given(self):
        rc, out, err = run("show", book("portfolio.xlsx"), "B8:B11", "I4")
        self.assertEqual(rc, 0, err)
        c = cells(out)
        self.assertEqual(list(c), ["Sheet1!B8", "Sheet1!B9", "Sheet1!B10", "Sheet1!B11", "Sheet1!I4"])
        # Weights 0.4, 0.3, 0.3; returns 6.5%, 13%, 10%; variances 0.01, 0.09, 0.04.
        self.assertEqual(c["Sheet1!B8"][0], "1")
        self.assertAlmostEqual(float(c["Sheet1!B9"][0]), 0.095, places=12)
        self.assertAlmostEqual(float(c["Sheet1!B11"][0]), 0.4 * 0.004 + 0.3 * 0.027 + 0.3 * 0.012, places=12)
        self.assertEqual(c["Sheet1!I4"][1], "=MMULT(E4:G6,B4:B6)")
        self.assertEqual(names(out)["solver_eng"], "=1")

    def test_every_example_has_its_model(self):
        expected = {"product-mix.xlsx": ("=1", "=1"), "blending.xlsx": ("=2", "=3"),
                    "knapsack.xlsx": ("=1", "=2"), "portfolio.xlsx": ("=2", "=2")}
        for name, (typ, num) in expected.items():
            rc, out, err = run("show", book(name), "A1")
            self.assertEqual(rc, 0, name + err)
            n = names(out)
            self.assertEqual((n["solver_typ"], n["solver_num"]), (typ, num), name)
            for k in range(1, int(num[1:]) + 1):
                self.assertIn(f"solver_lhs{k}", n, name)
                self.assertIn(f"solver_rel{k}", n, name)
        rc, out, err = run("show", book("knapsack.xlsx"), "B11", "B13")
        self.assertEqual(cells(out)["Sheet1!B13"][0], "19")  # items A and B packed: 10 + 9
        self.assertEqual(names(out)["solver_rel2"], "=5")

    def test_save_writes_a_file_that_opens_again(self):
        with tempfile.TemporaryDirectory() as tmp:
            target = os.path.join(tmp, "copy.xlsx")
            rc, out, err = run("show", book("blending.xlsx"), "F12", "--save", target)
            self.assertEqual(rc, 0, err)
            rc, out, err = run("show", target, "F12")
            self.assertEqual(rc, 0, err)
            self.assertEqual(cells(out)["Sheet1!F12"][0], "32.5")  # 40*0.25 + 30*0.45 + 30*0.30
            self.assertEqual(names(out)["solver_num"], "=3")


class Eval(unittest.TestCase):
    def test_values(self):
        cases = [
            (["product-mix.xlsx", "SUMPRODUCT({0,15,30},B5:D5)"], "1425"),  # the known optimum's profit
            (["blending.xlsx", "=F12"], "32.5"),
            (["knapsack.xlsx", "SUMPRODUCT({1;1;1;1;0;0},C4:C9)"], "30"),
            (["product-mix.xlsx", "B4:D4"], "{10,10,10}"),
            (["product-mix.xlsx", "B3&\"-\"&D3"], "Tables-Desks"),
            (["product-mix.xlsx", "1/0"], "#DIV/0!"),
            (["product-mix.xlsx", "SUMPRODUCT(B4:D4;B5:D5)*0,5", "--decimal", ",", "--list-separator", ";"], "400"),
            (["product-mix.xlsx", "SUMME(B4:D4)", "--language", "de"], "30"),
            (["product-mix.xlsx", "MITTELWERT(B5:D5)", "--language", "1031"], "26,6666666666667"),
            (["product-mix.xlsx", 'TEXT(5,"")'], ""),
            (["product-mix.xlsx", 'TEXT(0.000000001,"General")'], "0.000000001"),
            (["product-mix.xlsx", 'TEXT(-7,"[>5]0;[<=0]0.0")&"|"&TEXT(-7,"[>5]0;0.0")'], "7.0|-7.0"),
            (["product-mix.xlsx", 'TEXT(2.75,"# ?/?")'], "2 3/4"),
        ]
        for args, expected in cases:
            rc, out, err = run("eval", book(args[0]), *args[1:])
            self.assertEqual((rc, out.strip()), (0, expected), f"{args}: {err}")

    def test_sheet_option(self):
        rc, out, err = run("eval", book("product-mix.xlsx"), "ROW()", "--sheet", "Sheet1")
        self.assertEqual((rc, out.strip()), (0, "1"), err)


class Failures(unittest.TestCase):
    def expect_failure(self, args, mentions):
        rc, out, err = run(*args)
        self.assertEqual(rc, 2, f"{args}: {out}{err}")
        self.assertEqual(len(err.strip().splitlines()), 1, err)
        self.assertIn(mentions, err)

    def test_bad_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            text = os.path.join(tmp, "text.xlsx")
            with open(text, "w") as f:
                f.write("not a workbook")
            self.expect_failure(["show", text], "text.xlsx")
            self.expect_failure(["show", text], "not a zip archive")
            self.expect_failure(["show", os.path.join(tmp, "missing.xlsx")], "missing.xlsx")
            self.expect_failure(["show", book("product-mix.xlsx"), "--save", os.path.join(tmp, "no", "x.xlsx")],
                                "x.xlsx")
            self.assertFalse(os.path.exists(os.path.join(tmp, "no")))

    def test_bad_usage(self):
        self.expect_failure([], "no command")
        self.expect_failure(["frobnicate"], "unknown command")
        self.expect_failure(["show"], "usage: xlhost show")
        self.expect_failure(["eval", book("product-mix.xlsx")], "usage: xlhost eval")
        self.expect_failure(["show", book("product-mix.xlsx"), "--bogus"], "unknown option --bogus")
        self.expect_failure(["show", book("product-mix.xlsx"), "--sheet"], "--sheet needs NAME")
        self.expect_failure(["show", book("product-mix.xlsx"), "--sheet", "Nope"], "no sheet \"Nope\"")
        self.expect_failure(["show", book("product-mix.xlsx"), "no such range"], "is not a range")
        self.expect_failure(["eval", book("product-mix.xlsx"), "1", "--decimal", "ab"], "one character")

    def test_help_documents_every_command_and_option(self):
        rc, out, err = run("--help")
        self.assertEqual(rc, 0)
        for word in ("show BOOK", "eval BOOK FORMULA", "xlm BOOK MACROTEXT", "run BOOK SCRIPT", "solve BOOK",
                     "register PATH", "unregister PATH", "--sheet", "--save", "--registry", "--decimal",
                     "--list-separator", "--language", "--addin", "--c-api", "--restore", "--quiet", "exit codes"):
            self.assertIn(word, out)

    def test_each_command_answers_help_with_its_own_usage(self):
        for command, usage in (("show", "show BOOK [RANGE...]"), ("solve", "solve BOOK"), ("ui", "ui BOOK SCRIPT"),
                               ("unregister", "unregister PATH")):
            rc, out, err = run(command, "--help")
            self.assertEqual(rc, 0, err)
            self.assertTrue(out.startswith("usage: xlhost " + usage), out)
            self.assertIn("--registry FILE", out)
            self.assertNotIn("commands:", out)  # not the general help
        self.expect_failure(["frobnicate", "--help"], "unknown command")

    def test_add_in_failures(self):
        with tempfile.TemporaryDirectory() as tmp:
            registry = ["--registry", os.path.join(tmp, "registry.txt")]
            self.expect_failure(["xlm", book("product-mix.xlsx"), "1", "--addin", os.path.join(tmp, "none.so"),
                                 *registry], "none.so")
            self.expect_failure(["solve", book("product-mix.xlsx"), *registry], "no add-in with the export SolvSolve")
            self.expect_failure(["xlm", book("product-mix.xlsx"), "1", "--c-api", "excel5"], "--c-api")
            self.expect_failure(["unregister", os.path.join(tmp, "none.so"), *registry], "neither registered")


def call_twice(separator=","):
    return f'CALL("{ADDIN}"{separator}"Twice"{separator}"JJ"{separator}21)'


class Xlm(unittest.TestCase):
    def test_call_of_an_export_on_every_entry_road(self):
        for road in ("host", "excel12v", "excel4v"):
            rc, out, err = run("xlm", book("product-mix.xlsx"), call_twice(), "--c-api", road)
            self.assertEqual((rc, out.strip()), (0, "42"), f"{road}: {err}")

    def test_macro_functions_and_local_separators(self):
        rc, out, err = run("xlm", book("product-mix.xlsx"), "GET.CELL(5,R4C2)+R5C2")
        self.assertEqual((rc, out.strip()), (0, "30"), err)  # 10 tables + 20 profit each
        rc, out, err = run("xlm", book("product-mix.xlsx"), call_twice(";"), "--list-separator", ";",
                           "--decimal", ",")
        self.assertEqual((rc, out.strip()), (0, "42"), err)

    def test_modules_loaded_by_call_detach_at_exit_last_first(self):
        """Two modules that only CALL loaded (the test add-in and a copy of it in another folder):
        at exit the spreadsheet releases both, the one loaded last first, so each detaches."""
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "second.so")
            shutil.copy(ADDIN, copy)
            text = f'CALL("{ADDIN}","Twice","JJ",1)+CALL("{copy}","Twice","JJ",2)+CALL("{ADDIN}","Twice","JJ",4)'
            rc, out, err = run("xlm", book("product-mix.xlsx"), text, env={"AMBREL_E2E_REPORT_DETACH": "1"})
            self.assertEqual((rc, out.strip()), (0, "14"), err)
            detached = [line[len("detached: "):] for line in err.splitlines() if line.startswith("detached: ")]
            self.assertEqual(detached, [os.path.realpath(copy), os.path.realpath(ADDIN)])

    def test_a_call_whose_type_text_does_not_fit_the_export_is_an_error_value(self):
        """Twice takes and returns a long (JJ). A type text that reads its 42 as the address of a
        text or a record, or one that is malformed, unknown or too long, or more arguments than
        the text takes: #VALUE!, and the macro goes on (IFERROR then calls Twice as it is)."""
        texts = ['"CJ",21', '"C%J",21', '"QJ",21', '"RJ",21', '"KJ",21', '"EJ",21', '"JJ",1,2', '"JZ",21', '""',
                 '"9J",21', '"J%J",21', '"' + "J" * 300 + '",21', '"JJ#$",21', '"JJ!!",21']
        with tempfile.TemporaryDirectory() as tmp:
            registry = ["--registry", os.path.join(tmp, "registry.txt")]
            for text in texts:
                with self.subTest(text=text[:12]):
                    call = f'CALL("{ADDIN}","Twice",{text})'
                    rc, out, err = run("xlm", book("product-mix.xlsx"), call, *registry)
                    self.assertEqual((rc, out.strip()), (0, "#VALUE!"), err)
                    rc, out, err = run("xlm", book("product-mix.xlsx"), f"IFERROR({call},1)+{call_twice()}", *registry)
                    self.assertEqual((rc, out.strip()), (0, "43"), err)

    def test_status_bar_texts_are_plain_lines_off_a_terminal(self):
        rc, out, err = run("xlm", book("product-mix.xlsx"), 'MESSAGE(TRUE,"Working")')
        self.assertEqual((rc, out.strip()), (0, "TRUE"), err)
        self.assertEqual(err.strip(), "Working")

    STATUS_CHANGES = 'AND(MESSAGE(TRUE,"One"),MESSAGE(TRUE,"Two"),MESSAGE(TRUE,"Three"))'

    def test_status_changes_off_a_terminal_at_most_a_few_a_second_and_the_last(self):
        # Three texts in a moment: the first, then the last; nothing between.
        rc, out, err = run("xlm", book("product-mix.xlsx"), self.STATUS_CHANGES)
        self.assertEqual((rc, out.strip()), (0, "TRUE"), err)
        self.assertEqual(err.splitlines(), ["One", "Three"])
        rc, out, err = run("xlm", book("product-mix.xlsx"), self.STATUS_CHANGES, "--quiet")
        self.assertEqual((rc, out.strip(), err), (0, "TRUE", ""))

    def test_status_line_rewritten_in_place_on_a_terminal(self):
        primary, secondary = pty.openpty()
        try:
            p = subprocess.run([XLHOST, "xlm", book("product-mix.xlsx"), self.STATUS_CHANGES], stdout=subprocess.PIPE,
                               stderr=secondary, timeout=120)
            os.close(secondary)
            secondary = None
            shown = b""
            while select.select([primary], [], [], 0.5)[0]:
                try:
                    chunk = os.read(primary, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            if secondary is not None:
                os.close(secondary)
            os.close(primary)
        self.assertEqual(p.returncode, 0)
        text = shown.decode().replace("\r\n", "\n")
        self.assertEqual(text, "\rOne\rTwo\rThree\n")


class Run(unittest.TestCase):
    def test_script_against_a_companion_module(self):
        with tempfile.TemporaryDirectory() as tmp:
            workbook = os.path.join(tmp, "product-mix.xlsx")
            shutil.copy(book("product-mix.xlsx"), workbook)
            with open(workbook + ".macros", "w") as f:
                f.write(f'library "{ADDIN}"\n'
                        "procedure AddUp AddUp BBB First Second\n"
                        "procedure Twice Twice JJ Value\n")
            script = os.path.join(tmp, "script.bas")
            with open(script, "w") as f:
                f.write("Sub Demo()\n  AddUp First:=2, Second:=3.5\n' a comment\n  Twice 21\n"
                        "  AddUp Second:=1\nEnd Sub\n")
            rc, out, err = run("run", workbook, script, "--registry", os.path.join(tmp, "registry.txt"))
            self.assertEqual(rc, 0, err)
            self.assertEqual(out.splitlines(), ["AddUp\t5.5", "Twice\t42", "AddUp\t1"])  # a missing First is 0
            with open(script, "w") as f:
                f.write("Twice 1\nNoSuchProcedure 1\nTwice 2\n")
            rc, out, err = run("run", workbook, script, "--registry", os.path.join(tmp, "registry.txt"))
            self.assertEqual(rc, 2)
            self.assertEqual(out.splitlines(), ["Twice\t2"])  # the run stops at the failing line
            self.assertIn("script.bas:2:", err)


    def test_a_module_named_without_the_workbooks_extension_is_warned_of(self):
        with tempfile.TemporaryDirectory() as tmp:
            workbook = os.path.join(tmp, "Book.xlsx")
            shutil.copy(book("product-mix.xlsx"), workbook)
            with open(os.path.join(tmp, "Book.macros"), "w") as f:
                f.write("module Module1\nFunction Cost(x)\n    Cost = 2 * x\nEnd Function\n")
            rc, out, err = run("eval", workbook, "=Cost(2)", "--registry", os.path.join(tmp, "registry.txt"))
            self.assertEqual((rc, out.strip()), (0, "#NAME?"))
            self.assertIn("Book.macros is not read: the macro module of Book.xlsx is the file Book.xlsx.macros", err)
            os.rename(os.path.join(tmp, "Book.macros"), workbook + ".macros")
            rc, out, err = run("eval", workbook, "=Cost(2)", "--registry", os.path.join(tmp, "registry.txt"))
            self.assertEqual((rc, out.strip(), err), (0, "4", ""))


def solve_lines(stdout):
    return [line.split("\t") for line in stdout.splitlines()]


class Solve(unittest.TestCase):
    def test_solve_keeps_or_restores_what_the_add_in_wrote(self):
        with tempfile.TemporaryDirectory() as tmp:
            saved = os.path.join(tmp, "solved.xlsx")
            rc, out, err = run("solve", book("product-mix.xlsx"), "--addin", ADDIN, "--save", saved)
            self.assertEqual(rc, 0, err)
            # The test add-in puts 7 in each variable cell: profit 7 * (20 + 25 + 35).
            self.assertEqual(solve_lines(out), [["Result 0", "The test add-in ran."], ["Objective", "Sheet1!$F$12", "560"],
                                                ["Variable", "Sheet1!$B$4", "7"], ["Variable", "Sheet1!$C$4", "7"],
                                                ["Variable", "Sheet1!$D$4", "7"]])
            rc, out, err = run("show", saved, "F12")
            self.assertEqual(cells(out)["Sheet1!F12"][0], "560")
            rc, out, err = run("solve", book("product-mix.xlsx"), "--addin", ADDIN, "--restore")
            self.assertEqual(rc, 0, err)
            self.assertEqual(solve_lines(out)[1], ["Objective", "Sheet1!$F$12", "0"])


class Register(unittest.TestCase):
    def test_register_lists_for_start_up_and_unregister_removes(self):
        with tempfile.TemporaryDirectory() as tmp:
            registry = ["--registry", os.path.join(tmp, "registry.txt")]
            rc, out, err = run("register", ADDIN, *registry)
            self.assertEqual(rc, 0, err)
            with open(registry[1]) as f:
                text = f.read()
            self.assertIn("AmbrelE2E", text)  # what DllRegisterServer wrote
            self.assertIn('"OPEN"=', text)
            self.assertIn("listed for start-up already", run("register", ADDIN, *registry)[1])
            # Start-up opens it from the OPEN value: CALL and solve reach it without --addin.
            rc, out, err = run("solve", book("knapsack.xlsx"), *registry)
            self.assertEqual(rc, 0, err)
            self.assertEqual(solve_lines(out)[0], ["Result 0", "The test add-in ran."])
            self.assertEqual(len(solve_lines(out)), 2 + 6)  # the objective and six items
            rc, out, err = run("unregister", ADDIN, *registry)
            self.assertEqual(rc, 0, err)
            with open(registry[1]) as f:
                text = f.read()
            self.assertNotIn("AmbrelE2E", text)
            self.assertNotIn('"OPEN"=', text)
            rc, out, err = run("solve", book("knapsack.xlsx"), *registry)
            self.assertEqual(rc, 2)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
