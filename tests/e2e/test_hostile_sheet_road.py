#!/usr/bin/python3
"""Hostile input for the stand-in spreadsheet, through xlhost as a user hands it over: array formulas
over whole columns of a small table (the same answers as over the used rows, without computing a
million rows each), texts longer than a cell holds and a sheet part that inflates to far more than
its file, a dialog script that clicks Solve on an evolutionary model and ends there, and two values
at the edge of the spreadsheet's limits. Large inputs are made here and never kept; memory is
guarded generously by the children's peak resident size, and only a timeout keeps a hang out.

    test_hostile_sheet_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import random
import resource
import string
import sys
import unittest
import zipfile

from xlhost_road import RoadCase, write_book

XLHOST = EXAMPLES = ADDIN = None

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"

# R1:T5 of a small table; the formulas' explicit form reads R1:T5, their whole form R:T.
TABLE = {"R1": 3, "R2": -1, "R3": 4, "R4": 0.5, "R5": 2, "S1": 1, "S2": 2, "S3": 3, "S4": 4, "S5": 5,
         "T1": 0.25, "T2": -2, "T4": 10, "T5": 7}
FORMULAS = ["SUMPRODUCT({rt}*2)", "SUM({rt}*{rt})", "SUMPRODUCT(({r}>0)*{t})", "SUM(IFERROR(1/{t},0))",
            "MAX({rt}+1)", "SUMPRODUCT({r},{t})", "SUM(IF({r}>{t},1,0))", "SUMPRODUCT(ABS({rt}))"]


def whole(f):
    return f.format(rt="R:T", r="R:R", t="T:T")


def used(f):
    return f.format(rt="R1:T5", r="R1:R5", t="T1:T5")


def peak_children_mb():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024


def package(path, sheet_xml, strings=None, raw_sheet=None):
    """A workbook of one sheet (its sheetData's rows given), with shared strings when given. With
    `raw_sheet` the sheet part is written from that file instead (bytes, deflated as they stream)."""
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    book_rels = f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>'
    if strings is not None:
        book_rels += f'<Relationship Id="rId2" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/>'
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" '
                                  f'Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{MAIN}" xmlns:r="{rel}"><sheets>'
                                      '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{pkg}">{book_rels}</Relationships>')
        if strings is not None:
            with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
                f.write(f'<sst xmlns="{MAIN}">'.encode())
                for s in strings:
                    f.write(b"<si><t>")
                    f.write(s)
                    f.write(b"</t></si>")
                f.write(b"</sst>")
        if raw_sheet is not None:
            with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
                for chunk in raw_sheet():
                    f.write(chunk)
        else:
            z.writestr("xl/worksheets/sheet1.xml", f'<worksheet xmlns="{MAIN}"><sheetData>{sheet_xml}</sheetData>'
                                                   '</worksheet>')


class HostileSheetRoad(RoadCase):
    timeout = 600

    def book(self):
        path = os.path.join(self.folder.name, "table.xlsx")
        cells = dict(TABLE)
        for k, f in enumerate(FORMULAS, 1):
            cells[f"A{k}"] = 1  # the formulas' cells come in below, as array formulas
        # A formula reading the sheet's last row: those blank cells are still blank rows.
        cells["C1"] = "=R1048576+S1048576+T1048576"
        write_book(path, [("Sheet1", cells)], [])
        # The same book with the eight whole-column formulas in A1:A8 and their used-row forms in B1:B8,
        # each an array formula of one cell.
        with zipfile.ZipFile(path) as z:
            items = {i.filename: z.read(i.filename) for i in z.infolist()}
        sheet = items["xl/worksheets/sheet1.xml"].decode()
        for k, f in enumerate(FORMULAS, 1):
            sheet = sheet.replace(f'<c r="A{k}"><v>1</v></c>',
                                  f'<c r="A{k}"><f t="array" ref="A{k}">{whole(f)}</f></c>'
                                  f'<c r="B{k}"><f t="array" ref="B{k}">{used(f)}</f></c>')
        items["xl/worksheets/sheet1.xml"] = sheet.encode()
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in items.items():
                z.writestr(name, data)
        return path

    def eval(self, book, formula):
        rc, out, err = self.run_xlhost("eval", book, formula)
        self.assertEqual(rc, 0, err)
        return out.strip()

    def test_whole_column_array_formulas_give_the_used_rows_values(self):
        book = self.book()
        for k, f in enumerate(FORMULAS, 1):
            with self.subTest(formula=f):
                value = self.eval(book, f"=A{k}")
                self.assertNotEqual(value, "")
                self.assertEqual(value, self.eval(book, f"=B{k}"))
                # Typed for evaluation (as in the active cell) alike.
                self.assertEqual(self.eval(book, "=" + whole(f)), self.eval(book, "=" + used(f)))
        # Hand values: 2 x the table's sum; the sum of the squares.
        self.assertEqual(self.eval(book, "=A1"), str(2 * sum(TABLE.values())))
        self.assertEqual(float(self.eval(book, "=A2")), sum(v * v for v in TABLE.values()))
        # Where the blank rows show, they count (inside SUMPRODUCT, ranges compute as arrays):
        # 1,048,576 rows, all but four of them blank in T.
        self.assertEqual(self.eval(book, "=SUMPRODUCT(ROWS(R:T*1))"), "1048576")
        self.assertEqual(self.eval(book, '=SUMPRODUCT((T:T="")*1)'), str(1048576 - 4))
        self.assertEqual(self.eval(book, "=SUMPRODUCT(MATCH(0,S:S*1,0))"), "6")
        # A million-row array of Values would take hundreds of MB per formula.
        self.assertLess(peak_children_mb(), 400)

    def test_texts_longer_than_a_cell_holds_are_refused(self):
        random.seed(5)
        letters = string.ascii_letters.encode()
        cases = [
            ("shared.xlsx", lambda p: package(p, '<row r="1"><c r="A1" t="s"><v>0</v></c></row>', [b"x" * 32768]),
             "a text of 32768 characters (shared string 0) is longer than a cell holds (32767 characters)"),
            ("inline.xlsx", lambda p: package(p, f'<row r="2"><c r="B2" t="inlineStr"><is><t>{"y" * 40000}</t></is>'
                                                 '</c></row>'),
             "a text of 40000 characters in cell B2 is longer than a cell holds"),
            # 24 MB of letters that do not compress: refused while it is read, never held whole.
            ("huge.xlsx", lambda p: package(p, '<row r="1"><c r="A1" t="s"><v>0</v></c></row>',
                                            [b"".join(bytes(random.sample(letters, len(letters)))
                                                      for _ in range((24 << 20) // len(letters)))]),
             "a piece of text or markup longer than 4 MB"),
        ]
        for name, make, message in cases:
            with self.subTest(name):
                path = os.path.join(self.folder.name, name)
                make(path)
                rc, out, err = self.run_xlhost("eval", path, "=1")
                self.assertEqual(rc, 2, out + err)
                self.assertIn(message, err)
                os.remove(path)
        self.assertLess(peak_children_mb(), 300)
        # The longest text a cell holds is read.
        path = os.path.join(self.folder.name, "longest.xlsx")
        package(path, '<row r="1"><c r="A1" t="s"><v>0</v></c></row>', [b"z" * 32767])
        self.assertEqual(self.eval(path, "=LEN(A1)"), "32767")

    def test_a_sheet_part_inflating_far_beyond_its_file_is_read_in_bounded_memory(self):
        # 400 MB of markup the reader passes over (comments around two cells), deflating about 80
        # times: within the archive's ratio limit, so it is read, as it streams, never held whole.
        random.seed(3)
        block = b"".join(b"<!-- " + str(random.randint(0, 10 ** 6)).encode() * 100 + b" -->" for _ in range(1024))

        def sheet():
            yield f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1"><v>41</v></c></row>'.encode()
            for _ in range((400 << 20) // len(block)):
                yield block
            yield b'<row r="2"><c r="A2"><v>1</v></c></row></sheetData></worksheet>'

        path = os.path.join(self.folder.name, "inflating.xlsx")
        package(path, "", raw_sheet=sheet)
        self.assertLess(os.path.getsize(path), 8 << 20)
        self.assertEqual(self.eval(path, "=A1+A2"), "42")
        self.assertLess(peak_children_mb(), 300)

    def test_a_dialog_script_that_only_clicks_solve_on_an_evolutionary_model_exits_2(self):
        # min |x - 3| + |y + 1| <= -1 over x, y in [-5, 5] by the evolutionary engine: no member is
        # ever feasible, so only its time without improvement ends the search; the script has ended
        # by then, so the results dialog that opens is cancelled and xlhost exits with 2.
        path = os.path.join(self.folder.name, "evolutionary.xlsx")
        write_book(path, [("Sheet1", {"A1": 0, "A2": 0, "B1": "=ABS(A1-3)+ABS(A2+1)"})],
                   [("solver_adj", 0, "Sheet1!$A$1:$A$2"), ("solver_opt", 0, "Sheet1!$B$1"), ("solver_typ", 0, "2"),
                    ("solver_eng", 0, "3"), ("solver_neg", 0, "2"), ("solver_num", 0, "3"),
                    ("solver_lhs3", 0, "Sheet1!$B$1"), ("solver_rel3", 0, "1"), ("solver_rhs3", 0, "-1"),
                    ("solver_lhs1", 0, "Sheet1!$A$1:$A$2"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "5"),
                    ("solver_lhs2", 0, "Sheet1!$A$1:$A$2"), ("solver_rel2", 0, "3"), ("solver_rhs2", 0, "-5"),
                    ("solver_rsd", 0, "7")])
        self.register()
        script = os.path.join(self.folder.name, "solve.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("menu Ambre&lite...\nclick Solve\n")
        rc, out, err = self.run_xlhost("ui", path, script)
        self.assertEqual(rc, 2, out + err)
        self.assertIn("solve.txt:2: the script ended while a dialog is open", err)
        self.assertIn('static 1154 "Solver could not find a feasible solution."', out)
        # The driven clock moves the same way on every run: the same dialogs and answers. (The status
        # lines on stderr are thinned to four a second of real time, so they may differ.)
        again = self.run_xlhost("ui", path, script)
        self.assertEqual((again[0], again[1]), (rc, out))

    def test_values_at_the_edge_of_the_spreadsheets_limits(self):
        book = os.path.join(EXAMPLES, "product-mix.xlsx")
        cases = [
            # A number format's text holds at most 255 characters: 1E+308 has 309 digits.
            ("=FIXED(1E308)", "#VALUE!"),
            ("=DOLLAR(1E308)", "#VALUE!"),
            ("=LEN(FIXED(1E200,0,TRUE))", "201"),
            # Rows past 65,536 count as themselves: 65,537 x 65,538 / 2.
            ("=SUM(ROW(A1:A65537))", str(65537 * 65538 // 2)),
            ("=ROW(A65537)", "65537"),
        ]
        for formula, expected in cases:
            with self.subTest(formula=formula):
                self.assertEqual(self.eval(book, formula), expected)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main(verbosity=2)
