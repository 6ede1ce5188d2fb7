"""Gnumeric's reading of report sheets, kept as data for the road tests: the make_*_ssconvert.py
scripts write it once with `ssconvert`; the tests compare a fresh report read by openpyxl with it,
so CI needs no Gnumeric."""
import csv
import os
import subprocess
import tempfile

COLUMNS = "ABCDEFGHIJ"


def read_sheets(saved, sheets, rows, columns):
    """{(sheet, cell): text} of the filled cells in the rows and columns of each sheet, as ssconvert
    reads the saved workbook."""
    found = {}
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["ssconvert", "-S", saved, os.path.join(folder, "sheet-%s.csv")], check=True,
                       capture_output=True)
        for sheet in sheets:
            with open(os.path.join(folder, f"sheet-{sheet}.csv"), newline="", encoding="utf-8") as f:
                table = list(csv.reader(f))
            for r in rows:
                row = table[r - 1] if r - 1 < len(table) else []
                for c in range(columns):
                    if c < len(row) and row[c] != "":
                        found[(sheet, f"{COLUMNS[c]}{r}")] = row[c]
    return found


def write_tsv(path, title, found):
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"# sheet\tcell\t{title}\n")
        for (sheet, cell), text in found.items():
            f.write(f"{sheet}\t{cell}\t{text}\n")


def load_tsv(path):
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
    return {(sheet, cell): text for sheet, cell, text in rows}


def check_against(case, workbook, expected):
    """Each cell Gnumeric read equals openpyxl's reading of the fresh workbook (numbers to 7 places)."""
    for (sheet, cell), text in expected.items():
        value = workbook[sheet][cell].value
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            case.assertAlmostEqual(value, float(text), places=7, msg=f"{sheet}!{cell}")
        else:
            case.assertEqual(str(value), text, f"{sheet}!{cell}")
