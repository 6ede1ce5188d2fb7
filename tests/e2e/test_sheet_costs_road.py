#!/usr/bin/python3
"""What large areas cost on the road a user takes: object lines run by `xlhost run`, each run's
processor time and peak memory read from the operating system. Formulas that share a whole-column
precedent cost in proportion to their number to fill, edit and clear (a recalculation reads the
column once, not once per formula), and reads over a whole sheet cost what the sheet holds. The
bounds are generous (tens of times the time taken on an idle machine) and far below what the same
work costs when each formula reads the column itself (over a minute for the first case).

Values by hand: J1:J65536 hold =COUNT($A:$A)+ROW(), so J65536 is 65536 plus the numbers in
column A; C1:C32768 hold =B1/SUM($B:$B) over B1:B32768 = 2, so with B1 = 3 C1 = 3/65537 and
C2 = 2/65537.

    test_sheet_costs_road.py XLHOST EXAMPLES_FOLDER
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

from xlhost_road import RoadCase

EXAMPLES = None
PROCESSOR_SECONDS = 20
PEAK_KIB = 1 << 20  # 1 GiB


def run_measured(cmd, timeout):
    """(return code, stdout, stderr, processor seconds, peak resident KiB) of one run."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, stdout=out, stderr=err)
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                _, status, usage = os.wait4(p.pid, 0)
                break
            time.sleep(0.005)
        # Reaped here, not by Popen: tell it, or it warns at its end that the process still runs.
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return p.returncode, out.read().decode(), err.read().decode(), usage.ru_utime + usage.ru_stime, usage.ru_maxrss


class SheetCostsRoad(RoadCase):
    def run_lines(self, lines, expect_rc=0):
        script = os.path.join(self.folder.name, "lines.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        rc, out, err, seconds, peak = run_measured(
            [self.xlhost, "run", os.path.join(EXAMPLES, "empty.xlsx"), script, "--registry", self.registry],
            self.timeout)
        self.assertEqual(rc, expect_rc, err)
        self.assertLess(seconds, PROCESSOR_SECONDS)
        self.assertLess(peak, PEAK_KIB)
        return out.splitlines(), err

    def test_formulas_sharing_a_whole_column_fill_edit_and_clear_in_proportion(self):
        out, _ = self.run_lines([
            'Range("J1:J65536").Formula = "=COUNT($A:$A)+ROW()"', 'Print Range("J65536").Value',
            'Range("A1").Value = 5', 'Range("A7").Value = 5', 'Print Range("J65536").Value',
            'Range("A1").ClearContents', 'Print Range("J65536").Value',
            'Range("J1:J65536").ClearContents', 'Print Range("J65536").Formula',
            'Range("A2").Value = 1', 'Print Range("J2").Formula'])
        self.assertEqual(out, ["65536", "65538", "65537", "", ""])

    def test_a_share_of_a_column_total_fills_and_edits_in_proportion(self):
        out, _ = self.run_lines([
            'Range("B1:B32768").Value = 2', 'Range("C1:C32768").Formula = "=B1/SUM($B:$B)"',
            'Print Range("C32768").Value * 65536',
            'Range("B1").Value = 3', 'Print Range("C1").Value * 65537', 'Print Range("C2").Value * 65537',
            'Print WorksheetFunction.Sum(Range("C:C"))'])
        self.assertEqual([round(float(v), 9) for v in out], [2, 3, 2, 1])

    def test_reads_over_a_whole_sheet_cost_the_cells_held(self):
        """A sheet holding A1, XFD1048576, a comment far right and a format: the whole-sheet reads
        answer at once; an array of all its 17,179,869,184 cells is refused with that size."""
        base = ['Range("A1").Value = 1', 'Range("XFD1048576").Value = 9', 'Range("XFD5").AddComment "far"',
                'Range("C3").NumberFormat = "0.00"']
        out, _ = self.run_lines(base + [
            'Print Range("A:XFD").HasFormula', 'Print Range("A:XFD").HasArray',
            'x = Range("A:XFD").NumberFormat', 'Print x', 'Print Range("D:XFD").NumberFormat',
            'Range("A:XFD").ClearComments', 'Range("XFD5").AddComment "again"', 'Print Range("XFD5").Comment.Text',
            'Range("XFD1").Formula = "=A1"', 'x = Range("A:XFD").HasFormula', 'Print x',
            'Print Range("XFD1:XFD1").HasFormula'])
        self.assertEqual(out, ["False", "False", "Null", "General", "again", "Null", "True"])
        for read in ("Value", "Value2", "Formula", "FormulaR1C1"):
            with self.subTest(read=read):
                out, err = self.run_lines(base + [f'x = Range("A:XFD").{read}'], expect_rc=2)
                self.assertIn("17,179,869,184 cells", err)
                self.assertIn(f"Unable to get the {read if read != 'Value2' else 'Value'} property", err)
        # A column within the size reads whole, and its values go back where they came from.
        out, _ = self.run_lines(base + ['x = Range("A:A").Value', 'Range("B:B").Value = x', 'Print Range("B1").Value',
                                        'Print WorksheetFunction.Count(Range("B:B"))'])
        self.assertEqual(out, ["1", "1"])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
