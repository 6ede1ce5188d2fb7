#!/usr/bin/python3
"""Prints what an independent reader (openpyxl) finds in a workbook file, one fact a line,
fields separated by tabs, for the .xlsx tests to compare:

  sheet   TITLE  STATE  KIND
  name    NAME   LOCALSHEETID(or -)  HIDDEN(0/1)  TEXT
  formula SHEET  CELL  TEXT          (array formulas: TEXT then "array" and the area)
  value   SHEET  CELL  TYPE  VALUE   (cached values; TYPE is n, s, b, e)
  format  SHEET  CELL  CODE          (number formats other than General)
  comment SHEET  CELL  TEXT
  hidden  SHEET  row|column  NUMBER|LETTERS
  part    NAME  SHA1

With "--xml PART" it prints that part's text instead.
"""
import hashlib
import sys
import zipfile

import openpyxl


def names(wb):
    if hasattr(wb.defined_names, "definedName"):
        yield from wb.defined_names.definedName
    else:  # openpyxl 3.1: workbook names here, sheet names on the sheets
        yield from wb.defined_names.values()
        for ws in wb.worksheets:
            yield from ws.defined_names.values()


def esc(text):
    return str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main(path):
    out = []
    formulas = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    for ws in formulas.worksheets + formulas.chartsheets:
        kind = "chart" if ws in formulas.chartsheets else "work"
        out.append(("sheet", ws.title, ws.sheet_state, kind))
    for dn in names(formulas):
        local = "-" if dn.localSheetId is None else str(dn.localSheetId)
        out.append(("name", dn.name, local, "1" if dn.hidden else "0", dn.attr_text))
    for ws in formulas.worksheets:
        arrays = getattr(ws, "formula_attributes", {})
        for row in ws.iter_rows():
            for c in row:
                if c.data_type == "f" or (isinstance(c.value, str) and c.value.startswith("=")):
                    text = getattr(c.value, "text", c.value)
                    extra = []
                    attrs = arrays.get(c.coordinate)
                    if attrs and attrs.get("t") == "array":
                        extra = ["array", attrs.get("ref")]
                    elif hasattr(c.value, "ref"):
                        extra = ["array", c.value.ref]
                    out.append(("formula", ws.title, c.coordinate, text, *extra))
                if c.number_format and c.number_format != "General":
                    out.append(("format", ws.title, c.coordinate, c.number_format))
                if c.comment is not None:
                    out.append(("comment", ws.title, c.coordinate, c.comment.text))
        for number, dim in sorted(ws.row_dimensions.items()):
            if dim.hidden:
                out.append(("hidden", ws.title, "row", number))
        for letters, dim in sorted(ws.column_dimensions.items()):
            if dim.hidden:
                for index in range(dim.min or 1, (dim.max or dim.min or 1) + 1):
                    out.append(("hidden", ws.title, "column", openpyxl.utils.get_column_letter(index)))
    for ws in values.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                t = {"n": "n", "s": "s", "b": "b", "e": "e", "str": "s", "f": "s"}.get(c.data_type, c.data_type)
                v = c.value
                if isinstance(v, bool):
                    t, v = "b", int(v)
                elif isinstance(v, (int, float)):
                    t, v = "n", repr(float(v))
                out.append(("value", ws.title, c.coordinate, t, v))
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            out.append(("part", name, hashlib.sha1(z.read(name)).hexdigest()))
    for line in out:
        print("\t".join(esc(x) for x in line))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[2] == "--xml":
        with zipfile.ZipFile(sys.argv[1]) as z:
            sys.stdout.write(z.read(sys.argv[3]).decode("utf-8"))
    else:
        main(sys.argv[1])
