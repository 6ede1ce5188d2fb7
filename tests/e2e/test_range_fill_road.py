#!/usr/bin/python3
"""Copies and fills over whole columns through object lines of `xlhost run`, each run held to 1 GB
of address space: they are done, or refused at once with a run-time error naming the size, and a
refused or failed one leaves every cell as it was. A copy onto a protected sheet is refused as a
value written there is (1004). (A build with AddressSanitizer, which reserves address space of its
own, runs without the cap.)

Values by hand: A1 = 5 and A2 = A1*2 (10); the copy of A1:A2 to C1 gives C2 = C1*2 = 10, and the
same two cells copied 1,048,576 / 2 times down each of C and D would write 1,048,576 formulas; J1 =
ROW()*2+$B$3 with B3 = 1 copied to J524288 gives 524288*2+1 = 1048577.

    test_range_fill_road.py XLHOST EXAMPLES_FOLDER
"""
import os
import resource
import subprocess
import sys
import unittest

from test_hostile_road import xlhost_built_with_address_sanitizer
from xlhost_road import RoadCase, write_book

GIGABYTE = 1 << 30


class RangeFillRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.five = os.path.join(self.folder.name, "five.xlsx")
        write_book(self.five, [("Sheet1", {"A1": 5, "A2": "=A1*2"})], [])
        self.column = os.path.join(self.folder.name, "column.xlsx")
        write_book(self.column, [("Sheet1", {"B3": 1, "J1": "=ROW()*2+$B$3", "J5": 77, "K1048000": "precious"})], [])
        self.sanitized = xlhost_built_with_address_sanitizer(self.xlhost)

    def run_lines(self, book, lines, memory=GIGABYTE, save=None):
        """The object lines run by `xlhost run` on `book` under the memory cap: (rc, stdout, stderr)."""
        script = os.path.join(self.folder.name, "fill.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        limit = None
        if not self.sanitized:
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        p = subprocess.run([self.xlhost, "run", book, script, "--registry", self.registry]
                           + (["--save", save] if save else []),
                           capture_output=True, text=True, preexec_fn=limit, timeout=self.timeout)
        return p.returncode, p.stdout, p.stderr

    def test_copies_too_large_for_the_sheet_are_refused_naming_the_size_with_nothing_written(self):
        cases = [
            # Two cells 524,288 times down each of C and D: a formula in each second cell.
            ('Range("A1:A2").Copy Range("C:D")', "the copy would write 1,048,576 formulas"),
            ('Range("A2").Copy Range("F2:F1048576")', "the copy would write 1,048,575 formulas"),
            ('Range("A:XFD").Value = 1', "it would fill 17,179,869,184 cells, more than the 4,194,304"),
            ('Range("A:XFD").Formula = "=1"', "it would fill 17,179,869,184 cells with a formula"),
        ]
        for line, why in cases:
            with self.subTest(line=line):
                rc, out, err = self.run_lines(self.five, [line, 'Print "never"'])
                self.assertEqual((rc, out), (2, ""), err)
                self.assertIn("fill.txt:1: run-time error 1004", err)
                self.assertIn(why, err)
                rc, out, err = self.run_lines(self.five, [
                    "On Error Resume Next", line,
                    'Print Err.Number, Range("A1").Formula, Range("A2").Formula, Range("C1").Formula = "",'
                    ' Range("D4").Formula = "", Range("F3").Formula = "", Range("XFD1").Formula = ""'])
                self.assertEqual(rc, 0, err)
                self.assertEqual(out.splitlines(), ["1004\t5\t=A1*2\tTrue\tTrue\tTrue\tTrue"])

    def test_a_copy_within_the_limits_is_done_and_recomputed_once(self):
        rc, out, err = self.run_lines(self.five, [
            'Range("A1:A2").Copy Range("C1:D262144")',
            'Print Range("C2").Value, Range("D4").Formula, Range("D4").Value, Range("D262144").Formula',
        ])
        self.assertEqual(rc, 0, err)
        # D3 = C3 copied from A1 = 5, D4 = D3*2.
        self.assertEqual(out.splitlines(), ["10\t=D3*2\t10\t=D262143*2"])
        rc, out, err = self.run_lines(self.column, [
            'Range("J1").Copy Range("J1:J524288")',
            'Print Range("J2").Formula, Range("J524288").Formula, Range("J524288").Value, Range("J5").Value,'
            ' Range("K1048000").Value',
            'Range("B3").Value = 2',
            'Print Range("J524288").Value',
            'Range("J:J").Clear',
            'Print Range("J1").Formula = "", Range("J524288").Formula = "", Range("K1048000").Value',
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["=ROW()*2+$B$3\t=ROW()*2+$B$3\t1048577\t11\tprecious",
                                            "1048578", "True\tTrue\tprecious"])

    def test_a_copy_of_the_whole_column_is_refused_leaving_the_cells(self):
        rc, out, err = self.run_lines(self.column, [
            "On Error Resume Next",
            'Range("J1").Copy Range("J1:J1048576")',
            "Print Err.Number",
            "On Error GoTo 0",
            'Print Range("J1").Formula, Range("J2").Formula = "", Range("J5").Value, Range("K1048000").Value',
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["1004", "=ROW()*2+$B$3\tTrue\t77\tprecious"])

    def test_the_value_copy_beside_a_sum_of_its_column(self):
        rc, out, err = self.run_lines(self.five, [
            'Range("B1").Formula = "=SUM(A:A)"',
            'Range("A1:A2").Copy Range("A1:A100000")',
            'Print Range("B1").Value, Range("A100000").Formula',
            'Range("A1:A100000").Copy Range("A1")',
            'Print Range("B1").Value',
        ])
        self.assertEqual(rc, 0, err)
        # 50,000 fives and 50,000 tens.
        self.assertEqual(out.splitlines(), ["750000\t=A99999*2", "750000"])

    def test_a_copy_onto_a_protected_sheet_is_refused_as_a_value_is(self):
        rc, out, err = self.run_lines(self.five, [
            "ActiveSheet.Protect",
            "On Error Resume Next",
            'Range("A1").Value = 7',
            "Print Err.Number",
            "Err.Clear",
            'Range("A2").Copy Range("A1")',
            "Print Err.Number",
            "Err.Clear",
            'Range("A1").Copy Range("C1:C4")',
            "Print Err.Number",
            "On Error GoTo 0",
            'Print Range("A1").Formula, Range("C1").Formula = ""',
            "ActiveSheet.Unprotect",
            'Range("A1").Copy Range("C1")',
            'Print Range("C1").Value',
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["1004", "1004", "1004", "5\tTrue", "5"])


if __name__ == "__main__":
    RoadCase.xlhost = sys.argv[1]
    del sys.argv[1:3]
    unittest.main()
