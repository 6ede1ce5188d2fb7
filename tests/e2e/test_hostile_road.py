#!/usr/bin/python3
"""Small hostile input through xlhost, as a user would hand it over: a formula nested 10,000 deep
or one that does not parse, arguments that used to loop for ages, a workbook whose one value sits
in the last cell of the sheet, a model whose variable cells are the whole sheet, and one whose
objective is in a circular reference. Each gets a clear answer at once and nothing crashes (the
sanitizers check every run). The workbooks are the product-mix example with one part changed.

    test_hostile_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import resource
import subprocess
import sys
import unittest
import zipfile

from xlhost_road import RoadCase

XLHOST = EXAMPLES = ADDIN = None

TOO_MANY_VARIABLES = "Too many adjustable cells."
MODEL_ERROR = "Error in model.  Please verify that all cells and constraints are valid."


def variant(folder, name, part, old, new):
    """product-mix.xlsx with `old` replaced by `new` in one part, saved as `name` in `folder`."""
    source = os.path.join(EXAMPLES, "product-mix.xlsx")
    target = os.path.join(folder, name)
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == part:
                text = data.decode("utf-8")
                assert old in text, (part, old)
                data = text.replace(old, new, 1).encode("utf-8")
            dst.writestr(item, data)
    return target


class HostileRoad(RoadCase):
    timeout = 600

    def book(self):
        return os.path.join(EXAMPLES, "product-mix.xlsx")

    def test_formulas_that_do_not_parse_are_usage_errors(self):
        cases = [
            ("=" + "(" * 4000 + "1" + ")" * 4000, "64 levels"),
            ("=" + "(" * 10000 + "1" + ")" * 10000, "8192 characters"),
            ("=SUM(", "SUM"),
            ("=1+", "operand"),
            ("=1" + "+1" * 4096, "8192 characters"),
        ]
        for formula, reason in cases:
            with self.subTest(formula=formula[:20]):
                rc, out, err = self.run_xlhost("eval", self.book(), formula)
                self.assertEqual(rc, 2, out)
                self.assertEqual(out, "")
                self.assertIn("does not parse", err)
                self.assertIn(reason, err)
        rc, out, err = self.run_xlhost("eval", self.book(), "=" + "(" * 64 + "2" + ")" * 64)
        self.assertEqual((rc, out.strip()), (0, "2"), err)

    def test_arguments_that_used_to_loop_answer_at_once(self):
        cases = [
            ("=COMBIN(1E17,5E16)", "#NUM!"),
            ("=COMBIN(1E10,5E9)", "#NUM!"),
            ("=COMBIN(49,6)", "13983816"),
            ('=LEN(SUBSTITUTE(REPT("a",30000),"a",REPT("b",30000)))', "#VALUE!"),
        ]
        for formula, expected in cases:
            with self.subTest(formula=formula):
                rc, out, err = self.run_xlhost("eval", self.book(), formula)
                self.assertEqual(rc, 0, err)
                self.assertEqual(out.strip(), expected)

    def test_functions_at_the_edge_of_doubles(self):
        # Hand values: a number too large for decimals stays itself; 10^20 = 1 (mod 3) = 2 (mod 7)
        # exactly; the rows 1 to 65,537 sum to 65,537 * 65,538 / 2.
        cases = [
            ("=ROUND(1E308,2)", "1E+308"),
            ("=ROUNDUP(-1E308,5)", "-1E+308"),
            ("=TRUNC(1.5E307,3)", "1.5E+307"),
            ("=ROUND(1.7976931348623157E308,-307)", "#NUM!"),
            ('=ISERROR(FIXED(1.7976931348623157E308,-307))', "TRUE"),
            # A number format's text holds at most 255 characters.
            ('=FIXED(1E308)', "#VALUE!"),
            ('=LEN(FIXED(1E150))', str(151 + 50 + 3)),
            ('=LEFT(DOLLAR(1E152),8)', "$100,000"),
            ("=MOD(1E20,3)", "1"),
            ("=MOD(1E20,7)", "2"),
            ("=MOD(-1E20,3)", "2"),
            ("=MOD(1E20,-3)", "-2"),
            ("=MOD(7,-3)", "-2"),
            ("=SUM(ROW(A1:A65537))", str(65537 * 65538 // 2)),
            ("=SUM(ROW(A:A))", str(1048576 * 1048577 // 2)),
            ("=SUM(COLUMN(1:1))", str(16384 * 16385 // 2)),
        ]
        for formula, expected in cases:
            with self.subTest(formula=formula):
                rc, out, err = self.run_xlhost("eval", self.book(), formula)
                self.assertEqual(rc, 0, err)
                self.assertEqual(out.strip(), expected)

    def test_a_range_beyond_a_long_counts_as_large(self):
        script = os.path.join(self.folder.name, "count.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write('Print Range("A1:XFD1048576").CountLarge, Range("A1:B3").CountLarge, Range("A1:B3").Count\n'
                    'Print Range("A1:XFD1048576").Count\n')
        rc, out, err = self.run_xlhost("run", self.book(), script)
        self.assertEqual(rc, 2, err)
        self.assertEqual(out, "17179869184\t6\t6\n")
        self.assertIn("count.bas:2: run-time error 6 (Spreadsheet): Overflow", err)

    def test_rows_and_columns_count_and_index_their_lines(self):
        script = os.path.join(self.folder.name, "lines.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write('Print Range("A1:B3").Rows.Count, Range("A1:B3").Columns.Count, Range("A1:B3").Count\n'
                    'Print Range("A1:B3").Rows(2).Address, Range("A1:B3").Columns(2).Address\n'
                    'Print ActiveSheet.Rows(5).Address, ActiveSheet.Columns.Count\n')
        rc, out, err = self.run_xlhost("run", self.book(), script)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "3\t2\t6\n$A$2:$B$2\t$B$1:$B$3\n$5:$5\t16384\n")

    def test_formulas_copied_through_r1c1_are_the_same_formulas(self):
        # Absolute references only: the copy reads as the same A1 text and prints the same R1C1 (row 1
        # joined to row 3 keeps its parentheses from R1C1, "(R1):R3", where "R1:R3" would be one area).
        formulas = ["=ROWS($1:$1:R44e1)", "=COLUMNS($A:$A:C44e1)", "=ROWS($1:$1:$3:$3)", "=SUM($2:$2)",
                    "=ROWS($A$1:$B$2:R44e1)"]
        copies = [f.replace("$1:$1:$3:$3", "($1:$1):$3:$3") for f in formulas]
        script = os.path.join(self.folder.name, "copy.bas")
        with open(script, "w", encoding="utf-8") as f:
            for k, formula in enumerate(formulas, 1):
                f.write(f'Range("H{k}").Formula = "{formula}"\n'
                        f'Range("J{k}").FormulaR1C1 = Range("H{k}").FormulaR1C1\n'
                        f'Print Range("J{k}").Formula, Range("J{k}").FormulaR1C1 = Range("H{k}").FormulaR1C1\n')
        rc, out, err = self.run_xlhost("run", self.book(), script)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), [copy + "\tTrue" for copy in copies])

    def test_a_hundred_thousand_keys_typed_into_a_reference_edit(self):
        # Each key is one WM_CHAR; the text is looked up as a range only while it can be one, and the
        # whole text reaches the dialog's check when it closes.
        self.register()
        script = os.path.join(self.folder.name, "keys.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "type 1008 $B$4", "type 1008 " + "A" * 100000, "answer OK",
                               "click Close"]) + "\n")
        rc, out, err = self.run_xlhost("ui", self.book(), script)
        self.assertEqual(rc, 0, err)
        self.assertIn('message box "Ambrel V7.0": Not a valid range. -> OK', out.splitlines())

    def test_a_value_in_the_last_cell_shows_with_the_others(self):
        book = variant(self.folder.name, "last-cell.xlsx", "xl/worksheets/sheet1.xml", "</sheetData>",
                       '<row r="1048576"><c r="XFD1048576" t="n"><v>5</v></c></row></sheetData>')
        rc, out, err = self.run_xlhost("show", self.book())
        self.assertEqual(rc, 0, err)
        example = out.split("\n\n")[0].splitlines()
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        cells = out.split("\n\n")[0].splitlines()
        self.assertEqual(cells, example + ["Sheet1!XFD1048576\t5\t"])
        rc, out, err = self.run_xlhost("show", book, "A1:XFD1048576")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.split("\n\n")[0].splitlines(), cells)
        rc, out, err = self.run_xlhost("show", book, "XFD1048575:XFD1048576")
        self.assertEqual(rc, 0, err)
        self.assertEqual([line.split("\t")[:2] for line in out.split("\n\n")[0].splitlines()],
                         [["Sheet1!XFD1048575", ""], ["Sheet1!XFD1048576", "5"]])

    def test_variable_cells_over_the_whole_sheet_are_too_large_at_once(self):
        self.register()
        book = variant(self.folder.name, "whole-sheet.xlsx", "xl/workbook.xml",
                       'hidden="1">Sheet1!$B$4:$D$4<', 'hidden="1">Sheet1!$A$1:$XFD$1048576<')
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        lines = [line.split("\t") for line in out.splitlines()]
        # The whole sheet is far past what the solve reads: the count that is over is named.
        self.assertEqual(lines[0], ["Result 8", TOO_MANY_VARIABLES])
        variables = [line for line in lines if line[0] == "Variable"]
        self.assertEqual(len(variables), 1001)
        self.assertEqual(variables[0][:2], ["Variable", "Sheet1!$A$1"])
        self.assertEqual(variables[-1], ["Variable", "...", str(16384 * 1048576 - 1000) + " more cells"])

    def test_an_objective_in_a_circular_reference_is_an_error_in_the_model(self):
        self.register()
        book = variant(self.folder.name, "circular.xlsx", "xl/worksheets/sheet1.xml", "<f>E5</f>",
                       "<f>F12+E5</f>")
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        lines = [line.split("\t") for line in out.splitlines()]
        # The objective's cell is itself a cell of the chain, and the message names it.
        self.assertEqual(lines[0], ["Result 13", MODEL_ERROR + " Circular reference at cell $F$12."])
        self.assertEqual([line[-1] for line in lines[2:]], ["10", "10", "10"])  # the cells as they were


# A module that runs itself through Application.Run without end, and a function that calls itself
# from its own formula.
ENDLESS = """module Module1
Sub Again()
    Application.Run "Again"
End Sub

Function Twice(x)
    Twice = Application.Run("Twice", x)
End Function
"""


def built_with_address_sanitizer(path):
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


def xlhost_built_with_address_sanitizer(xlhost):
    """Whether xlhost or the sheet library beside it was built with AddressSanitizer."""
    return any(built_with_address_sanitizer(path)
               for path in (xlhost, os.path.join(os.path.dirname(xlhost), "libxlsheet.so")))


class HostileMacroRoad(RoadCase):
    """The macro runner's limits through xlhost run: calls nested past the stack, expressions nested
    past what a line may hold, and a text doubled past memory each end the script with the macro
    language's run-time error and exit code 2, never a crash or an empty value."""
    timeout = 600

    def script(self, text, name="script.bas"):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def book_with_module(self):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"), "endless.xlsx")
        with open(book + ".macros", "w", encoding="utf-8") as f:
            f.write(ENDLESS)
        return book

    def assertRunTimeError(self, book, text, error):
        rc, out, err = self.run_xlhost("run", book, self.script(text))
        self.assertEqual(rc, 2, out + err)
        self.assertIn("script.bas:1: run-time error " + error, err)

    def test_calls_nested_without_end_are_out_of_stack_space(self):
        book = self.book_with_module()
        self.assertRunTimeError(book, 'Application.Run "Again"\n', "28 (Spreadsheet): Out of stack space")
        self.assertRunTimeError(book, 'Print Application.Run("Twice", 1)\n', "28 (Spreadsheet): Out of stack space")
        # Nesting below the limit runs as before, and Err tells the error after On Error Resume Next.
        rc, out, err = self.run_xlhost("run", book, self.script(
            'On Error Resume Next\nApplication.Run "Again"\nPrint Err.Number, Err.Description\n'))
        self.assertEqual((rc, out), (0, "28\tOut of stack space\n"), err)

    def test_expressions_nested_past_the_limit_are_too_complex(self):
        book = os.path.join(EXAMPLES, "product-mix.xlsx")
        for line in ("Print " + "(" * 20000 + "1" + ")" * 20000,
                     "Print " + "-" * 20000 + "1",
                     "Print 1" + "+1" * 20000,
                     "Print " + "Array(" * 5000 + "1" + ")" * 5000):
            with self.subTest(line[:12]):
                self.assertRunTimeError(book, line + "\n", "16 (Macro): Expression too complex")
        rc, out, err = self.run_xlhost("run", book, self.script(
            "Print " + "(" * 200 + "1" + ")" * 200 + ", 1" + "+1" * 200 + "\n"))
        self.assertEqual((rc, out), (0, "1\t201\n"), err)

    def test_a_text_doubled_past_memory_is_out_of_memory(self):
        # The process gets less memory than the text would need: an address-space limit, or for a
        # build with AddressSanitizer (which needs its own address space) a cap on one allocation.
        env = dict(os.environ)
        limit = None
        if xlhost_built_with_address_sanitizer(self.xlhost):
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""),
                                                         "allocator_may_return_null=1",
                                                         "max_allocation_size_mb=256"]))
        else:
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
        script = self.script('s = "x"\nFor i = 1 To 40\ns = s & s\nNext\nPrint "never"\n')
        p = subprocess.run([self.xlhost, "run", os.path.join(EXAMPLES, "product-mix.xlsx"), script,
                            "--registry", self.registry], capture_output=True, text=True, env=env,
                           preexec_fn=limit, timeout=self.timeout)
        self.assertEqual(p.returncode, 2, p.stdout + p.stderr)
        self.assertEqual(p.stdout, "")
        self.assertIn("script.bas:3: run-time error 7 (Macro): Out of memory", p.stderr)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main(verbosity=2)
