#!/usr/bin/python3
"""Makes engine_reports_ssconvert.tsv: the Linearity report of test_engine_reports_road.py's model,
written through xlhost, as Gnumeric's ssconvert reads the saved workbook (the report sheet's
rows 6 to 20, columns A to F; the header lines with the version and the time are left out). The
test reads a fresh report with openpyxl and compares it with this data. Run once when the
report's layout changes; CI needs no Gnumeric.

    make_engine_reports_ssconvert.py XLHOST AMBREL32_XLL
"""
import os
import subprocess
import sys
import tempfile

from ssconvert_reading import read_sheets, write_tsv
from test_engine_reports_road import LINEARITY
from xlhost_road import write_book

HERE = os.path.dirname(os.path.abspath(__file__))


def main(xlhost, addin):
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry.txt")
        subprocess.run([xlhost, "register", addin, "--registry", registry], check=True, capture_output=True)
        book = os.path.join(folder, "linearity.xlsx")
        write_book(book, *LINEARITY)
        script = os.path.join(folder, "macro.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write('Sub Recorded()\n    SolverSolve UserFinish:=True\n'
                    '    SolverFinish KeepFinal:=2, ReportDesc:=Array("Linearity")\nEnd Sub\n')
        saved = os.path.join(folder, "saved.xlsx")
        subprocess.run([xlhost, "run", book, script, "--save", saved, "--registry", registry], check=True,
                       capture_output=True)
        found = read_sheets(saved, ["Linearity Report 1"], range(6, 21), 6)
    write_tsv(os.path.join(HERE, "engine_reports_ssconvert.tsv"),
              "text of the Linearity report cell as ssconvert reads it (make_engine_reports_ssconvert.py)", found)


if __name__ == "__main__":
    main(*sys.argv[1:3])
