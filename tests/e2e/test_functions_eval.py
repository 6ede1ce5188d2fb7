#!/usr/bin/python3
"""The worksheet-function families through xlhost eval on a workbook written here with openpyxl:
dates, text, information, lookups (whole columns, unsorted data, blank keys), OFFSET and INDIRECT,
database functions, financial and engineering functions; and a workbook saved by xlhost that openpyxl reads back. Expected values are
computed by hand.

    test_functions_eval.py XLHOST
"""
import os
import subprocess
import sys
import tempfile
import unittest

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
from openpyxl.workbook.defined_name import DefinedName

XLHOST = None


def run(*args):
    p = subprocess.run([XLHOST, *args], capture_output=True, text=True, timeout=120,
                       env={**os.environ, "AMBREL_REGISTRY": ""})
    return p.returncode, p.stdout, p.stderr


class Functions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.book = os.path.join(cls.tmp.name, "functions.xlsx")
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "Sheet1"
        rows = [("Name", "Kind", "Qty"), ("Apple", "Fruit", 10), ("Carrot", "Veg", 15), ("Date", "Fruit", 5)]
        for r, row in enumerate(rows, start=1):
            for c, v in enumerate(row, start=1):
                ws.cell(r, c, v)
        ws["E1"], ws["E2"] = "Kind", "Fruit"
        for r, v in enumerate([5, 1, 9, 3, 7, 2], start=1):
            ws.cell(r, 7, v)  # G1:G6, unsorted
        ws["H1"] = 0
        ws["I1"] = "zero"
        ws["J1"] = "=DATE(2024,2,29)"
        for name, value in (("Sheet2", 20), ("Sheet3", 30)):
            wb.create_sheet(name)["A1"] = value
        wb.defined_names.append(DefinedName("Both", attr_text="Sheet2!$A$1,Sheet3!$A$1"))
        wb.save(cls.book)
        # The same in the 1904 date system.
        cls.book1904 = os.path.join(cls.tmp.name, "functions1904.xlsx")
        wb.epoch = CALENDAR_MAC_1904
        wb.save(cls.book1904)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_values(self):
        cases = [
            ("DATE(2024,2,29)+1", "45352"),
            ("TEXT(EDATE(J1,12),\"yyyy-mm-dd\")", "2025-02-28"),
            ("YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),3)", "0.498630136986301"),  # 182/365 to 15 digits
            ("WEEKDAY(\"2024-03-01\")", "6"),
            ("NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31))", "23"),
            ("ROMAN(1994)", "MCMXCIV"),
            ("REPLACE(\"abcdef\",2,3,\"-\")", "a-ef"),
            ("FIXED(1234.567,1)", "1,234.6"),
            ("ERROR.TYPE(1/0)", "2"),
            ("ISODD(7)", "TRUE"),
            ("VLOOKUP(\"carrot\",A:C,3,FALSE)", "15"),
            ("MATCH(6,G1:G6)", "2"),  # the binary search on unsorted data
            ("VLOOKUP(K1,H1:I1,2,FALSE)", "zero"),  # a blank key looks for 0
            ("INDEX(ROW(A1:A3),2)", "2"),
            ("SUM(OFFSET(C1,1,0,3,1))", "30"),
            ("INDIRECT(\"C\"&3)", "15"),
            ("INDIRECT(\"=1+1\")", "#REF!"),  # a reference only, never a formula
            ("DSUM(A1:C4,\"Qty\",E1:E2)", "15"),
            ("SUMIFS(C2:C4,B2:B4,\"Fruit\")", "15"),
            ("SUBTOTAL(9,C2:C4)", "30"),
            ("SUM(Sheet1:Sheet3!A1)", "50"),  # Sheet1!A1 is a text
            ("COUNTA(Sheet1:Sheet3!A1)", "3"),
            ("SUM(Both)", "50"),
            ("YEAR(0)", "1900"),
        ]
        for formula, expected in cases:
            rc, out, err = run("eval", self.book, formula)
            self.assertEqual((rc, out.strip()), (0, expected), f"{formula}: {err}")

    def test_financial_and_engineering(self):
        # The documented examples of these functions.
        cases = [
            ("ROUND(PMT(0.08/12,10,10000),2)", "-1037.03"),
            ("ROUND(RATE(4*12,-200,8000)*12,8)", "0.09241767"),
            ("ROUND(XIRR({-10000,2750,4250,3250,2750},{39448,39508,39751,39859,39904}),8)", "0.37336253"),
            ("ROUND(VDB(2400,300,10*12,6,18),2)", "396.31"),
            ("DEC2BIN(-100)", "1110011100"),
            ("CONVERT(68,\"F\",\"C\")", "20"),
            ("ROUND(BESSELJ(1.9,2),6)", "0.329926"),
            ("ROUND(ERF(0.745),8)", "0.70792892"),
            ("IMSUM(\"3+4i\",\"5-3i\")", "8+i"),
            ("IMPOWER(\"2+3i\",3)", "-46+9.00000000000001i"),
            ("ROUND(PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,0),5)", "94.63436"),
            ("ROUND(YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,0),6)", "0.065"),
            ("COUPDAYSNC(DATE(2011,1,25),DATE(2011,11,15),2,1)", "110"),
        ]
        for formula, expected in cases:
            rc, out, err = run("eval", self.book, formula)
            self.assertEqual((rc, out.strip()), (0, expected), f"{formula}: {err}")

    def test_date1904(self):
        for formula, expected in [("YEAR(0)", "1904"), ("DATE(1904,1,2)", "1"), ("TEXT(1,\"yyyy-mm-dd\")", "1904-01-02")]:
            rc, out, err = run("eval", self.book1904, formula)
            self.assertEqual((rc, out.strip()), (0, expected), f"{formula}: {err}")
        out_path = os.path.join(self.tmp.name, "saved1904.xlsx")
        rc, out, err = run("eval", self.book1904, "1", "--save", out_path)
        self.assertEqual(rc, 0, err)
        self.assertEqual(openpyxl.load_workbook(out_path).epoch, CALENDAR_MAC_1904)

    def test_saved_file_reads_in_openpyxl(self):
        out_path = os.path.join(self.tmp.name, "saved.xlsx")
        rc, out, err = run("eval", self.book, "DATE(2024,1,1)", "--save", out_path)
        self.assertEqual(rc, 0, err)
        wb = openpyxl.load_workbook(out_path)
        self.assertEqual(wb["Sheet1"]["J1"].value, "=DATE(2024,2,29)")
        self.assertEqual(openpyxl.load_workbook(out_path, data_only=True)["Sheet1"]["J1"].value is not None, True)
        self.assertEqual(wb.defined_names["Both"].attr_text, "Sheet2!$A$1,Sheet3!$A$1")
        self.assertEqual(openpyxl.load_workbook(out_path).epoch, openpyxl.load_workbook(self.book).epoch)


if __name__ == "__main__":
    XLHOST = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
