#!/usr/bin/python3
"""Writes a workbook of many tables, or of wide ones, for the reader's tests and its benchmark:

    table_books.py OUT.xlsx [--wide N] [--small N] [--blocks N] [--name NAME=REFERS_TO ...]

Standard library only. One sheet "Data":
- Wide1 ... WideN, each a header row and one data row across all 16,384 columns (A to XFD), on
  rows 3k+1 and 3k+2 of the k-th (from 0); columns named C1 ... C16384; its data row holds k+1
  in column A and 10(k+1) in column XFD.
- Small1 ... SmallN below them, each a header row and one data row in one column named V; the k-th
  (from 0) in column 2(k mod 100) + 1 on the rows 3(k div 100) + 1 and + 2 after the wide tables,
  its data cell holding k+1.
- Block1 ... BlockN below those, each a header row and one data row over three columns named P, Q
  and R (2 x 3 cells); the k-th (from 0) in the columns 4(k mod 100) + 1 to + 3 on the rows
  3(k div 100) + 1 and + 2 after the small tables, its data cells holding k+1, 2(k+1) and 3(k+1).
- each --name a workbook-level defined name.
The header cells are left empty: a reader takes the column names from the table parts. Each table
is a part of its own, as the spreadsheet writes them.
"""
import argparse
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
SML = "application/vnd.openxmlformats-officedocument.spreadsheetml."
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
COLUMNS = 16384


def column_name(c):
    """The letters of the 0-based column c."""
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def bands(tables_per_band, count):
    """The bands of three rows that `count` tables take, `tables_per_band` side by side."""
    return (count + tables_per_band - 1) // tables_per_band


def tables(wide, small, blocks=0):
    """(name, first row, first column, last row, last column, column names), rows and columns 0-based."""
    out = []
    for k in range(wide):
        out.append((f"Wide{k + 1}", 3 * k, 0, 3 * k + 1, COLUMNS - 1, [f"C{j + 1}" for j in range(COLUMNS)]))
    base = 3 * wide
    for k in range(small):
        row, col = base + 3 * (k // 100), 2 * (k % 100)
        out.append((f"Small{k + 1}", row, col, row + 1, col, ["V"]))
    base += 3 * bands(100, small)
    for k in range(blocks):
        row, col = base + 3 * (k // 100), 4 * (k % 100)
        out.append((f"Block{k + 1}", row, col, row + 1, col + 2, ["P", "Q", "R"]))
    return out


def data_cells(wide, small, blocks=0):
    """{0-based row: [(0-based column, number)]} of the data rows."""
    rows = {}
    for k in range(wide):
        rows.setdefault(3 * k + 1, []).extend([(0, k + 1), (COLUMNS - 1, 10 * (k + 1))])
    for k in range(small):
        rows.setdefault(3 * wide + 3 * (k // 100) + 1, []).append((2 * (k % 100), k + 1))
    base = 3 * wide + 3 * bands(100, small)
    for k in range(blocks):
        rows.setdefault(base + 3 * (k // 100) + 1, []).extend((4 * (k % 100) + j, (j + 1) * (k + 1)) for j in range(3))
    return rows


def write(out, wide=0, small=0, names=(), blocks=0):
    listed = tables(wide, small, blocks)
    rows = data_cells(wide, small, blocks)
    sheet = [XML, f'<worksheet xmlns="{MAIN}" xmlns:r="{REL}"><sheetData>']
    for r in sorted(rows):
        sheet.append(f'<row r="{r + 1}">')
        sheet.extend(f'<c r="{column_name(c)}{r + 1}"><v>{v}</v></c>' for c, v in sorted(rows[r]))
        sheet.append("</row>")
    sheet.append(f'</sheetData><tableParts count="{len(listed)}">')
    sheet.extend(f'<tablePart r:id="rId{i}"/>' for i in range(1, len(listed) + 1))
    sheet.append("</tableParts></worksheet>")
    types = [XML, '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             f'<Override PartName="/xl/workbook.xml" ContentType="{SML}sheet.main+xml"/>',
             f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{SML}worksheet+xml"/>']
    types.extend(f'<Override PartName="/xl/tables/table{i}.xml" ContentType="{SML}table+xml"/>'
                 for i in range(1, len(listed) + 1))
    types.append("</Types>")
    sheet_rels = [XML, f'<Relationships xmlns="{PKG_RELS}">']
    sheet_rels.extend(f'<Relationship Id="rId{i}" Type="{REL}/table" Target="../tables/table{i}.xml"/>'
                      for i in range(1, len(listed) + 1))
    sheet_rels.append("</Relationships>")
    defined = "".join(f"<definedName name={quoteattr(n)}>{escape(r)}</definedName>" for n, r in names)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "".join(types))
        z.writestr("_rels/.rels", f'{XML}<Relationships xmlns="{PKG_RELS}"><Relationship Id="rId1" '
                                  f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'{XML}<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                                      '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets>'
                                      + (f"<definedNames>{defined}</definedNames>" if names else "") + "</workbook>")
        z.writestr("xl/_rels/workbook.xml.rels", f'{XML}<Relationships xmlns="{PKG_RELS}"><Relationship Id="rId1" '
                                                 f'Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", "".join(sheet))
        z.writestr("xl/worksheets/_rels/sheet1.xml.rels", "".join(sheet_rels))
        for i, (name, r1, c1, r2, c2, columns) in enumerate(listed, 1):
            ref = f"{column_name(c1)}{r1 + 1}:{column_name(c2)}{r2 + 1}"
            z.writestr(f"xl/tables/table{i}.xml", "".join(
                [XML, f'<table xmlns="{MAIN}" id="{i}" name="{name}" displayName="{name}" ref="{ref}">',
                 f'<tableColumns count="{len(columns)}">']
                + [f'<tableColumn id="{j}" name="{c}"/>' for j, c in enumerate(columns, 1)]
                + ["</tableColumns></table>"]))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--wide", type=int, default=0, help="tables of 16,384 columns")
    ap.add_argument("--small", type=int, default=0, help="tables of one column, a header and one data row")
    ap.add_argument("--blocks", type=int, default=0, help="tables of 2 x 3 cells: a header and one data row")
    ap.add_argument("--name", action="append", default=[], help="a defined name NAME=REFERS_TO")
    args = ap.parse_args()
    write(args.out, args.wide, args.small, [tuple(n.split("=", 1)) for n in args.name], args.blocks)
    return 0


if __name__ == "__main__":
    sys.exit(main())
