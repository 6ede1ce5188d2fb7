#!/usr/bin/python3
"""A workbook saved by `xlhost solve BOOK --save OUT` with Ambrel32.xll registered, read back by a
second reader: Python's zipfile (checksums, sizes) and its XML parser. The model's sheet also holds
a block of 60,000 numbers and texts, so its part is well over a megabyte and is deflated as it is
written, while the other parts are small; every cell must come back as written, and xlhost must
load the saved file to the same values and the same optimum.

    test_saved_parts_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest
import xml.etree.ElementTree as ET
import zipfile

from xlhost_road import RoadCase, write_book

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
ROWS, COLUMNS, FIRST_ROW = 300, 200, 10  # the block: rows 10 to 309, columns F onwards


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def block():
    """The block's cells: numbers of every length, and a text every 97th cell."""
    cells = {}
    for r in range(ROWS):
        for c in range(COLUMNS):
            k = r * COLUMNS + c
            cell = f"{column_name(5 + c)}{FIRST_ROW + r}"
            cells[cell] = f"item {k}" if k % 97 == 0 else round((k * 7919 % 100003) / 7.0, k % 9)
    return cells


def saved_cells(path):
    """The cells of the saved sheet by name: numbers as floats, texts through the shared strings."""
    with zipfile.ZipFile(path) as z:
        strings = []
        if "xl/sharedStrings.xml" in z.namelist():
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")).iter(MAIN + "si"):
                strings.append("".join(t.text or "" for t in si.iter(MAIN + "t")))
        sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    cells = {}
    for c in sheet.iter(MAIN + "c"):
        v = c.find(MAIN + "v")
        if v is None or c.find(MAIN + "f") is not None:
            continue
        cells[c.get("r")] = strings[int(v.text)] if c.get("t") == "s" else float(v.text)
    return cells


class SavedPartsRoad(RoadCase):
    def test_a_sheet_too_large_to_hold_whole_is_saved_in_pieces_and_reads_back_cell_for_cell(self):
        self.register()
        data = block()
        cells = {"A2": 0, "B2": 0, "C1": "=A2+B2", "C3": "=A2+2*B2", "D3": 4, "C4": "=3*A2+B2", "D4": 6,
                 "E1": f"=SUM(F{FIRST_ROW}:{column_name(4 + COLUMNS)}{FIRST_ROW + ROWS - 1})", **data}
        names = [("solver_opt", 0, "Model!$C$1"), ("solver_typ", 0, "1"), ("solver_adj", 0, "Model!$A$2:$B$2"),
                 ("solver_eng", 0, "2"), ("solver_lin", 0, "1"), ("solver_neg", 0, "1"), ("solver_num", 0, "1"),
                 ("solver_lhs1", 0, "Model!$C$3:$C$4"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "Model!$D$3:$D$4")]
        book = os.path.join(self.folder.name, "model.xlsx")
        write_book(book, [("Model", cells)], names)
        saved = os.path.join(self.folder.name, "saved.xlsx")

        rc, out, err = self.run_xlhost("solve", book, "--save", saved)
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertEqual(result, 0, out)
        # max x + y with x + 2y <= 4, 3x + y <= 6: the vertex (1.6, 1.2), by hand.
        self.assertAlmostEqual(values["Model!$C$1"], 2.8, places=9)

        with zipfile.ZipFile(saved) as z:
            self.assertIsNone(z.testzip())  # every part inflates to its size and checksum
            sheet = z.getinfo("xl/worksheets/sheet1.xml")
            self.assertGreater(sheet.file_size, 1 << 20)
            self.assertEqual(sheet.compress_type, zipfile.ZIP_DEFLATED)
            small = [i for i in z.infolist() if i.file_size < 1 << 14]
            self.assertTrue(small, "the small parts are there too")
        back = saved_cells(saved)
        for cell, value in data.items():
            self.assertEqual(back.get(cell), value, cell)
        self.assertAlmostEqual(back["A2"], 1.6, places=9)  # the solution kept
        self.assertAlmostEqual(back["B2"], 1.2, places=9)

        total = sum(v for v in data.values() if not isinstance(v, str))
        rc, out, err = self.run_xlhost("show", saved, "E1", "A2:B2")
        self.assertEqual(rc, 0, err)
        shown = {p[0].split("!")[1]: p[1] for p in (line.split("\t") for line in out.splitlines()) if "!" in p[0]}
        self.assertAlmostEqual(float(shown["E1"]), total, delta=abs(total) * 1e-12)
        self.assertAlmostEqual(float(shown["A2"]), 1.6, places=9)
        self.assertAlmostEqual(float(shown["B2"]), 1.2, places=9)

        rc, out, err = self.run_xlhost("solve", saved)
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertEqual(result, 0, out)
        self.assertAlmostEqual(values["Model!$C$1"], 2.8, places=9)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
