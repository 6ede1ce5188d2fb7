#!/usr/bin/python3
"""The statistical functions on the user's road: a workbook written here with openpyxl holds a
sample and formulas as the commercial spreadsheet stores them (newer names with their "_xlfn."
prefix); xlhost eval computes formulas on it, and a workbook saved by xlhost keeps the prefixes.
Expected values are textbook or hand-computed ones.

    test_statistics_eval.py XLHOST
"""
import os
import sys
import unittest

import openpyxl

from xlhost_road import RoadCase


class Statistics(RoadCase):
    def setUp(self):
        super().setUp()
        self.book = os.path.join(self.folder.name, "statistics.xlsx")
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "Sheet1"
        # A: a sample with mean 5 and population deviation 2; B: x = 1..5; C: y = 2x + 1 exactly.
        for r, v in enumerate([2, 4, 4, 4, 5, 5, 7, 9], start=1):
            ws.cell(r, 1, v)
        for r in range(1, 6):
            ws.cell(r, 2, r)
            ws.cell(r, 3, 2 * r + 1)
        ws["D1"] = "=_xlfn.STDEV.P(A1:A8)"
        ws["D2"] = "=_xlfn.NORM.S.INV(0.975)"
        ws["D3"] = "=_xlfn.Z.TEST(A1:A8,5)"
        ws["D4"] = "=COUNTIFS(A1:A8,\">4\",A1:A8,\"<9\")"
        wb.save(self.book)

    def test_values(self):
        cases = [
            ("STDEVP(A1:A8)", "2"),
            ("D1", "2"),  # STDEV.P read from its prefixed file form
            ("ROUND(D2,6)", "1.959964"),
            ("D3", "0.5"),  # the sample mean is the tested mean
            ("D4", "3"),
            ("MEDIAN(A1:A8)", "4.5"),
            ("MODE(A1:A8)", "4"),
            ("QUARTILE(A1:A8,3)", "5.5"),
            ("AVERAGEA(A1:A8,TRUE)", "4.55555555555556"),  # (40 + 1) / 9
            ("SLOPE(C1:C5,B1:B5)", "2"),
            ("INTERCEPT(C1:C5,B1:B5)", "1"),
            ("INDEX(LINEST(C1:C5,B1:B5,TRUE,TRUE),3,1)", "1"),  # r squared of an exact line
            ("INDEX(TREND(C1:C5,B1:B5,{10;11}),2)", "23"),
            ("ROUND(NORMSDIST(1.96),6)", "0.975002"),
            ("BINOMDIST(2,4,0.5,FALSE)", "0.375"),  # 6/16
            ("ROUND(CHIINV(0.05,1),4)", "3.8415"),
            ("ROUND(TINV(0.05,10),4)", "2.2281"),  # the t table's 2.228
            ("RANK(7,A1:A8)", "2"),
            ("RANK(6,A1:A8)", "#N/A"),
        ]
        for formula, expected in cases:
            rc, out, err = self.run_xlhost("eval", self.book, formula)
            self.assertEqual((rc, out.strip()), (0, expected), f"{formula}: {err}")

    def test_saved_formulas_keep_their_prefixes(self):
        out_path = os.path.join(self.folder.name, "saved.xlsx")
        rc, out, err = self.run_xlhost("eval", self.book, "1", "--save", out_path)
        self.assertEqual(rc, 0, err)
        ws = openpyxl.load_workbook(out_path)["Sheet1"]
        self.assertEqual(ws["D1"].value, "=_xlfn.STDEV.P(A1:A8)")
        self.assertEqual(ws["D3"].value, "=_xlfn.Z.TEST(A1:A8,5)")
        values = openpyxl.load_workbook(out_path, data_only=True)["Sheet1"]
        self.assertEqual(values["D1"].value, 2)
        self.assertEqual(values["D4"].value, 3)


if __name__ == "__main__":
    RoadCase.xlhost = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
