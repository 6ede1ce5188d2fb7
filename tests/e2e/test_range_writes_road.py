#!/usr/bin/python3
"""Writes of the object model through `xlhost run`, each whole or refused whole: after every
refusal the cells are compared with those of a run that stopped before the write.

- A write over several areas that would change part of an array formula is refused before any area
  changes (Value, Formula, FormulaR1C1, FormulaLocal, Copy); one that can be done writes all areas.
- Clearing part of an array formula is refused ("You cannot change part of an array."): neither the
  array nor the cells beside it change.
- Formula = an array of texts goes through the formula limit, and a copy of the formulas of a
  column holds them once: within a memory cap; a copy to another sheet costs what one on the same
  sheet does.
- Formulas take memory by their references (a long formula copied down half a column: under 2.6 GB
  on either sheet), and a write of formulas that would take more than the process can get is
  refused before the first cell changes, naming the formulas, references and megabytes.
- Constants written beside a SUM of their column are recomputed once per write, not per cell.
- A number format over two whole columns is given; over the whole sheet it is refused with the size.
- A protected sheet refuses formats, styles, comments and alignment; Protect is saved and read back.
- A relative reference copied off the sheet becomes #REF!.

Values by hand: ROW()*2 on row 524288 is 1048576; the SUM of 100,000 fives is 500000.

    test_range_writes_road.py XLHOST EXAMPLES_FOLDER
"""
import os
import resource
import subprocess
import sys
import time
import unittest

from test_hostile_road import xlhost_built_with_address_sanitizer
from xlhost_road import RoadCase, write_book

GIGABYTE = 1 << 30
TIME = "/usr/bin/time"

ARRAY = 'Range("C2:D3").FormulaArray = "=1"'
# The cells a refused write must leave as they were, printed in one line.
WATCHED = ["A1", "A2", "A5", "A10", "B1", "B2", "B3", "B5", "C1", "C2", "C3", "D3", "D5", "E1", "M5"]
SNAPSHOT = "Print " + ", ".join(f'Range("{cell}").Formula' for cell in WATCHED)


class RangeWritesRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.book = os.path.join(self.folder.name, "cells.xlsx")
        write_book(self.book, [("Sheet1", {"A1": "a1", "A5": "a5", "A10": "a10", "B1": "b1", "B2": "b2",
                                           "B3": "b3", "B5": "b5", "E1": 5, "M5": "mine"}),
                               ("Sheet2", {"J5": "mine"})], [])
        self.sanitized = xlhost_built_with_address_sanitizer(self.xlhost)

    def run_lines(self, lines, book=None, memory=None, save=None, measure=False):
        """Runs the object lines on the book (under an address-space cap when given): (rc, stdout,
        stderr, seconds, peak resident megabytes or None)."""
        script = os.path.join(self.folder.name, "writes.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        limit = None
        if memory and not self.sanitized:
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        command = [self.xlhost, "run", book or self.book, script, "--registry", self.registry]
        command += ["--save", save] if save else []
        timed = measure and os.path.exists(TIME)
        if timed:
            command = [TIME, "-v"] + command
        start = time.monotonic()
        p = subprocess.run(command, capture_output=True, text=True, preexec_fn=limit, timeout=self.timeout)
        seconds = time.monotonic() - start
        peak = None
        if timed:
            for line in p.stderr.splitlines():
                if "Maximum resident set size" in line:
                    peak = int(line.split(":")[1]) / 1024
        return p.returncode, p.stdout, p.stderr, seconds, peak

    def refused_whole(self, setup, write, why):
        """`write` after `setup` fails with 1004 naming `why`, and the watched cells read as a run
        without it leaves them."""
        rc, before, err, _, _ = self.run_lines(setup + [SNAPSHOT])
        self.assertEqual(rc, 0, err)
        rc, out, err, _, _ = self.run_lines(setup + ["On Error Resume Next", write,
                                                     "Print Err.Number, Err.Description", "On Error GoTo 0",
                                                     SNAPSHOT])
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        self.assertEqual(len(lines), 2, out)
        self.assertTrue(lines[0].startswith("1004\t"), lines[0])
        self.assertIn(why, lines[0])
        self.assertEqual(lines[1], before.strip())

    def test_a_write_over_several_areas_cutting_an_array_changes_no_area(self):
        writes = ['Range("A1:A10,C1:C3").Formula = "=1"',
                  'Range("A1:A10,C1:C3").Value = 7',
                  'Range("A1:A10,C1:C3").Formula = "7"',
                  'Range("A1:A10,C1:C3").Formula = ""',
                  'Range("A1:A10,C1:C3").FormulaR1C1 = "=RC[1]"',
                  'Range("A1:A10,C1:C3").FormulaLocal = "=1"',
                  'Range("A1:A10,C1:C3").Formula = Range("B1:B3").Value',
                  'Range("E1").Copy Range("A1:A10,C1:C3")',
                  'Range("A1:A10,C1:C3").ClearContents',
                  'Range("A1:A10,C1:C3").Clear']
        for write in writes:
            with self.subTest(write=write):
                self.refused_whole([ARRAY], write, "You cannot change part of an array.")

    def test_a_write_over_several_areas_writes_each(self):
        rc, out, err, _, _ = self.run_lines([
            'Range("A1:A3,G1:G2").Formula = "=ROW()*10"',
            'Print Range("A1").Value, Range("A3").Value, Range("G2").Value, Range("A5").Value',
            'Range("E1").Copy Range("H1:H3,J2")',
            'Print Range("H1").Value, Range("H3").Value, Range("J2").Value, Range("J1").Formula = ""',
            'Range("A1:A3,G1:G2").Value = 4',
            'Print Range("A2").Value, Range("G1").Value',
            # Copies of two cells into areas that are not whole copies of them are refused.
            "On Error Resume Next",
            'Range("B1:B2").Copy Range("K1:K2,L1:L3")',
            "Print Err.Number, Err.Description",
            "On Error GoTo 0",
            'Print Range("K1").Formula = "", Range("L1").Formula = ""',
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["10\t30\t20\ta5", "5\t5\t5\tTrue", "4\t4",
                                            "1004\tThis action won't work on multiple selections.", "True\tTrue"])

    def test_clearing_part_of_an_array_is_refused_and_touches_no_other_cell(self):
        array = 'Range("C1:D5").FormulaArray = "=ROW()"'
        for write in ['Range("B1:C1").ClearContents', 'Range("C1").ClearContents', 'Range("D5").Clear',
                      'Range("B1:C1").Clear']:
            with self.subTest(write=write):
                self.refused_whole([array], write, "You cannot change part of an array.")
        # The whole array goes; the cells beside it stay.
        rc, out, err, _, _ = self.run_lines([array, 'Range("C1:D5").ClearContents', SNAPSHOT])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["a1\t\ta5\ta10\tb1\tb2\tb3\tb5\t\t\t\t\t\t5\tmine"])

    def test_formulas_put_as_an_array_pass_the_formula_limit_and_are_held_once(self):
        fill = 'Range("J1:J524288").Formula = "=ROW()*2"'
        # 1,048,576 formulas: more than a fill may write, refused before the first cell.
        self.refused_whole([fill, 'Range("K1:K524288").Formula = "=ROW()*2"'], 'Range("M1:N524288").Formula = Range("J1:K524288").Formula',
                           "it would fill 1,048,576 cells with a formula")
        # Half a column, within the limit: each formula reads alike relative to its cell, so one is
        # held for all; the copy is saved whole.
        saved = os.path.join(self.folder.name, "put.xlsx")
        rc, out, err, seconds, peak = self.run_lines(
            [fill, 'Range("M1:M524288").Formula = Range("J1:J524288").Formula',
             'Print Range("M524288").Formula, Range("M524288").Value, Range("M5").Value'],
            save=saved, measure=True)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["=ROW()*2\t1048576\t10"])
        if peak is not None and not self.sanitized:
            self.assertLess(peak, 1500, "megabytes at the peak")
        rc, out, err, _, _ = self.run_lines(['Print Range("M1").Formula, Range("M524288").Value'], book=saved)
        self.assertEqual((rc, out), (0, "=ROW()*2\t1048576\n"), err)

    def test_constants_beside_a_sum_of_their_column_recompute_once_per_write(self):
        writes = ['Range("M1:M100000").Formula = "5"',
                  'Range("M1:M100000").FormulaLocal = "5"',
                  'Range("M1:M100000").Value = 5',
                  'Range("M1:M100000").Formula = Range("N1:N100000").Value']
        lines = ['Range("Z1").Formula = "=SUM(M:M)"', 'Range("N1:N100000").Value = 5']
        for write in writes:
            lines += [write, 'Print Range("Z1").Value', 'Range("M1:M100000").Formula = ""',
                      'Print Range("Z1").Value']
        rc, out, err, seconds, _ = self.run_lines(lines)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["500000", "0"] * len(writes))
        # Each cell recomputing the SUM took 40 s for one write; once per write, well under a second.
        self.assertLess(seconds, 30)

    def test_a_copy_to_another_sheet_costs_what_one_on_the_same_sheet_does(self):
        peaks = {}
        for where in ["Worksheets(\"Sheet1\")", "Worksheets(\"Sheet2\")"]:
            rc, out, err, _, peak = self.run_lines([
                'Range("J1").Formula = "=ROW()*2+Sheet1!$E$1"',
                f'Range("J1").Copy {where}.Range("J1:J524288")',
                f'Print {where}.Range("J524288").Formula, {where}.Range("J524288").Value'], measure=True)
            self.assertEqual(rc, 0, err)
            self.assertEqual(out.splitlines(), ["=ROW()*2+Sheet1!$E$1\t1048581"])
            peaks[where] = peak
        if None not in peaks.values() and not self.sanitized:
            same, other = peaks.values()
            self.assertLess(other, 1.3 * same + 50, peaks)

    def test_a_copy_to_another_sheet_that_runs_out_of_memory_is_undone(self):
        if self.sanitized:
            self.skipTest("AddressSanitizer reserves address space of its own")
        saved = os.path.join(self.folder.name, "after.xlsx")
        # Texts are not weighed before they are written: 524,288 copies of 2,000 characters run out
        # of the 384 MB and are undone. Formulas are weighed first: refused before any cell changes.
        rc, out, err, _, _ = self.run_lines([
            f'Range("J1").Value = "{"x" * 2000}"',
            'Range("K1").Formula = "=ROW()*2+Sheet1!$E$1"',
            "On Error Resume Next",
            'Range("J1").Copy Worksheets("Sheet2").Range("J1:J524288")',
            "Print Err.Number",
            "Err.Clear",
            'Range("K1").Copy Worksheets("Sheet2").Range("J1:J524288")',
            "Print Err.Number, Err.Description",
            "On Error GoTo 0",
            'Print Worksheets("Sheet2").Range("J1").Formula = "", Worksheets("Sheet2").Range("J5").Value',
            'Worksheets("Sheet2").Range("A1").Value = 1',
            'Print Worksheets("Sheet2").Range("A1").Value'], memory=GIGABYTE * 3 // 8, save=saved)
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        # Out of memory, as the macro language or as Automation reports it.
        self.assertIn(lines[0], ["7", "-2147024882"])
        self.assertRegex(lines[1], r"^1004\tCopy method of Range class failed: its 524,288 formulas holding 524,288 "
                                   r"references would take about [0-9,]+ MB of memory, more than the [0-9,]+ MB free\.$")
        self.assertEqual(lines[2:], ["True\tmine", "1"])
        rc, out, err, _, _ = self.run_lines(['Print Worksheets("Sheet2").Range("J5").Value, '
                                             'Worksheets("Sheet2").Range("J6").Formula = ""'], book=saved)
        self.assertEqual((rc, out), (0, "mine\tTrue\n"), err)

    def test_long_formulas_take_memory_by_their_references_or_are_refused_first(self):
        # 100 references: 50 fixed, 50 moving with the cell.
        formula = "=" + "+".join([f"$A${i}" for i in range(1, 51)] + [f"B{i}" for i in range(1, 51)])
        peaks = {}
        # Under the sanitizers (memory and time many times over) a thirty-second as many.
        rows = 16384 if self.sanitized else 524288
        for where in ['Worksheets("Sheet1")', 'Worksheets("Sheet2")']:
            rc, out, err, _, peak = self.run_lines([
                f'{where}.Range("A1:A50").Value = 1', f'Range("J1").Formula = "{formula}"',
                f'Range("J1").Copy {where}.Range("J1:J{rows}")',
                f'Print {where}.Range("J{rows}").Value, {where}.Range("J2").Formula = Range("J1").Formula'],
                measure=True)
            self.assertEqual(rc, 0, err)
            # Fifty ones on the sheet of the copy; each moving reference reads an empty cell of B.
            self.assertEqual(out.splitlines(), ["50\tFalse"])
            peaks[where] = peak
        if None not in peaks.values() and not self.sanitized:
            # 52 million links at 24 bytes and 524,288 formulas: about 1.9 GB (3.2 GB when each link
            # took 40 bytes and its list grew by doubling).
            same, other = peaks.values()
            self.assertLess(same, 2600, "megabytes at the peak")
            self.assertLess(other, 1.3 * same + 50, peaks)
        if self.sanitized:
            return
        # Under 1 GB of address space each road is refused before the first cell changes, naming
        # the formulas, their references and the memory; what follows still works.
        writes = ['Range("J1").Copy Worksheets("Sheet2").Range("J1:J524288")',
                  f'Range("M1:M524288").Formula = "{formula}"',
                  'Range("M1:M262144,N1:N262144").FormulaR1C1 = Range("J1").FormulaR1C1']
        for write in writes:
            with self.subTest(write=write):
                rc, out, err, _, _ = self.run_lines([
                    f'Range("J1").Formula = "{formula}"', "On Error Resume Next", write,
                    "Print Err.Number, Err.Description", "On Error GoTo 0", SNAPSHOT,
                    'Print Worksheets("Sheet2").Range("J5").Value, Worksheets("Sheet2").Range("J1").Formula = ""',
                    'Range("M1:M1000").Formula = Range("J1").Formula', 'Print Range("M1000").Formula = ""'],
                    memory=GIGABYTE)
                self.assertEqual(rc, 0, err)
                lines = out.splitlines()
                self.assertRegex(lines[0], r"^1004\t.*: its 524,288 formulas holding 52,428,800 references would "
                                           r"take about [0-9,]+ MB of memory, more than the [0-9,]+ MB free\.$")
                self.assertEqual(lines[1:], ["a1\t\ta5\ta10\tb1\tb2\tb3\tb5\t\t\t\t\t\t5\tmine", "mine\tTrue", "False"])
        # An array of formula texts is weighed as well, each counted as read on its cell once the
        # bound its length gives does not fit: two references each.
        rc, out, err, _, _ = self.run_lines([
            'Range("J1:J524288").Formula = "=B1+$A$1"', "On Error Resume Next",
            'x = Range("J1:J524288").Formula', 'Range("K1:K524288").Formula = x',
            "Print Err.Number, Err.Description", "On Error GoTo 0",
            'Print Range("K1").Formula = "", Range("K524288").Formula = "", Range("M5").Value'], memory=GIGABYTE)
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        self.assertRegex(lines[0], r"^1004\tUnable to set the Formula property of the Range class: its 524,288 "
                                   r"formulas holding 1,048,576 references would take about 432 MB of memory, "
                                   r"more than the [0-9,]+ MB free\.$")
        self.assertEqual(lines[1:], ["True\tTrue\tmine"])

    def test_a_number_format_over_whole_columns_is_given(self):
        rc, out, err, _, _ = self.run_lines([
            'Range("C5").Value = 1.5', 'Range("D1048576").Value = 2',
            'Range("C:D").NumberFormat = "0.00"',
            'Print Range("C5").NumberFormat, Range("D5").NumberFormat, Range("C5").Text, Range("D1048576").Text',
            "On Error Resume Next",
            'Cells.NumberFormat = "0.0"',
            "Print Err.Number, Err.Description",
            "On Error GoTo 0",
            'Print Range("C5").Text, Range("A1").NumberFormat',
            'Range("C:D").NumberFormat = "General"',
            'Print Range("C5").Text, Range("D7").NumberFormat'])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), [
            "0.00\t0.00\t1.50\t2.00",
            "1004\tUnable to set the NumberFormat property of the Range class: it would format 17,179,869,184"
            " cells, more than the 4,194,304 a format may be given at once.",
            "1.50\tGeneral", "1.5\tGeneral"])

    def test_a_protected_sheet_refuses_formats_styles_comments_and_alignment(self):
        changes = ['Range("E1").NumberFormat = "0.00"', 'Range("E1").AddComment "note"',
                   'Range("E1").HorizontalAlignment = -4108', 'Range("E1").Style = "Input"',
                   'Range("E1").Font.Bold = True', 'Range("A1").Comment.Delete', 'Range("A1").ClearComments',
                   'Range("A1").Comment.Text "other"']
        look = ('Print Range("E1").NumberFormat, Range("E1").HorizontalAlignment, Range("E1").Style.Name, '
                'Range("E1").Font.Bold, Range("A1").Comment.Text, Range("E1").Comment')
        for change in changes:
            with self.subTest(change=change):
                rc, out, err, _, _ = self.run_lines([
                    'Range("A1").AddComment "kept"', "ActiveSheet.Protect", "On Error Resume Next", change,
                    "Print Err.Number", "On Error GoTo 0", look])
                self.assertEqual(rc, 0, err)
                self.assertEqual(out.splitlines(), ["1004", "General\t1\tNormal\tFalse\tkept\tNothing"])

    def test_protection_set_by_protect_is_saved_and_read_back(self):
        protected = os.path.join(self.folder.name, "protected.xlsx")
        rc, out, err, _, _ = self.run_lines(["ActiveSheet.Protect"], save=protected)
        self.assertEqual(rc, 0, err)
        rc, out, err, _, _ = self.run_lines([
            "Print ActiveSheet.ProtectContents", "On Error Resume Next", 'Range("E1").Value = 9',
            "Print Err.Number", "On Error GoTo 0", 'Print Range("E1").Value'], book=protected)
        self.assertEqual((rc, out.splitlines()), (0, ["True", "1004", "5"]), err)
        # Unprotected and saved again, it opens unprotected.
        opened = os.path.join(self.folder.name, "opened.xlsx")
        rc, out, err, _, _ = self.run_lines(["ActiveSheet.Unprotect"], book=protected, save=opened)
        self.assertEqual(rc, 0, err)
        rc, out, err, _, _ = self.run_lines(["Print ActiveSheet.ProtectContents"], book=opened)
        self.assertEqual((rc, out), (0, "False\n"), err)

    def test_a_relative_reference_copied_off_the_sheet_becomes_ref(self):
        rc, out, err, _, _ = self.run_lines([
            'Range("A2").Formula = "=A1*2+$E$1"',
            'Range("A2").Copy Range("D1")',
            'Range("A2").Copy Worksheets("Sheet2").Range("B1")',
            'Range("A2").Copy Range("D2:D3")',
            'Print Range("D1").Formula, Range("D1").Text, Worksheets("Sheet2").Range("B1").Formula, '
            'Range("D2").Formula, Range("D3").Formula',
            'Range("B2").Formula = "=A2"',
            'Range("B2").Copy Range("A5")',
            'Print Range("A5").Formula'])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["=#REF!*2+$E$1\t#REF!\t=#REF!*2+$E$1\t=D1*2+$E$1\t=D2*2+$E$1",
                                            "=#REF!"])


if __name__ == "__main__":
    RoadCase.xlhost = sys.argv[1]
    del sys.argv[1:3]
    unittest.main()
