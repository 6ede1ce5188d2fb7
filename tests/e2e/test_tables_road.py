#!/usr/bin/python3
"""Range.Copy over a larger destination and names that clash with tables, on the road a user takes:
object lines run by `xlhost run`, the workbook saved with --save and opened again. Values by hand
from A1:A4 = 1, 2, 3, 4 and B1 = A1*2, and from the table Sales (amounts 10 and 32).

    test_tables_road.py XLHOST EXAMPLES_FOLDER
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book
from test_interpreter_workbooks_road import with_table


class TablesRoad(RoadCase):
    def test_copy_fills_the_whole_destination_and_the_copies_are_saved(self):
        book = os.path.join(self.folder.name, "copy.xlsx")
        write_book(book, [("Sheet1", {"A1": 1, "A2": 2, "A3": 3, "A4": 4, "B1": "=A1*2"})], [])
        out, err, saved = self.run_macro(book, [
            'Range("B1").Copy Range("B2:B4")',
            'Range("A1").Copy Destination:=Range("C1:C3")',
            'Range("A1:A2").Copy Range("E1:E3")',
            'Print Range("B2").Formula, Range("B3").Formula, Range("B4").Formula',
            'Print Range("B2").Value, Range("B3").Value, Range("B4").Value',
            'Print Range("C1").Value, Range("C2").Value, Range("C3").Value',
            'Print Range("E1").Value, Range("E2").Value, Range("E3").Value',
        ], saved_name="copied.xlsx")
        self.assertEqual(out, [
            "=A2*2\t=A3*2\t=A4*2",
            "4\t6\t8",
            "1\t1\t1",
            "1\t2\t",  # three rows are no whole number of two: the source once, E3 left empty
        ])
        out, err, _ = self.run_macro(saved, [
            'Range("A4").Value = 10',
            'Print Range("B4").Formula, Range("B4").Value, Range("C3").Value',
        ], saved_name="again.xlsx")
        self.assertEqual(out, ["=A4*2\t20\t1"])

    def test_a_name_a_table_holds_is_dropped_on_opening_and_refused_by_names_add(self):
        book = os.path.join(self.folder.name, "clash.xlsx")
        write_book(book, [("Sheet1", {"A1": "Region", "B1": "Amount", "A2": "North", "B2": 10, "A3": "South", "B3": 32,
                                      "D1": "=SUM(Sales)", "H1": 5})],
                   [], workbook_names=[("SALES", "Sheet1!$H$1"), ("Rate", "Sheet1!$H$1")])
        with_table(book, "Sales", "A1:B3", ["Region", "Amount"])
        out, err, saved = self.run_macro(book, [
            "Print ActiveWorkbook.Names.Count, ActiveWorkbook.Names(1).Name, Range(\"D1\").Value",
            "On Error Resume Next",
            'ActiveWorkbook.Names.Add "Sales", "=Sheet1!$H$1"',
            "Print Err.Number, Err.Description",
            "Err.Clear",
            'ActiveWorkbook.Names.Add "Other", "=Sheet1!$H$1"',
            'ActiveWorkbook.Names("Other").Name = "sales"',
            "Print Err.Number, ActiveWorkbook.Names.Count, ActiveSheet.ListObjects(1).Name",
        ], saved_name="mended.xlsx")
        self.assertIn('xlhost: warning: clash.xlsx: the name "SALES" is dropped: a table has that name', err)
        self.assertEqual(out, [
            "1\tRate\t42",  # SUM(Sales) reads the table: 10 + 32
            '1004\tThe name that you entered is not valid: "Sales".',
            "1004\t2\tSales",
        ])
        # Saved without the clashing name: it opens without a word.
        out, err, _ = self.run_macro(saved, ['Print ActiveWorkbook.Names.Count, Range("D1").Value'],
                                     saved_name="again.xlsx")
        self.assertNotIn("warning", err)
        self.assertEqual(out, ["2\t42"])


if __name__ == "__main__":
    RoadCase.xlhost = sys.argv[1]
    unittest.main(argv=[sys.argv[0]])
