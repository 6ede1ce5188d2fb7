#!/usr/bin/python3
"""Makes solve_reports_ssconvert.tsv: the Answer, Sensitivity, Limits and Feasibility reports of
test_reports_road.py's runs on the product mix, written through xlhost, as Gnumeric's ssconvert
reads the saved workbooks (rows 7 to 45, columns A to J; the header lines with the version and the
time are left out). Run once when a report's layout changes; CI needs no Gnumeric.

    make_solve_reports_ssconvert.py XLHOST AMBREL32_XLL EXAMPLES_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile

from ssconvert_reading import read_sheets, write_tsv
from test_reports_road import GNUMERIC_COLUMNS, GNUMERIC_ROWS, GNUMERIC_RUNS

HERE = os.path.dirname(os.path.abspath(__file__))


def main(xlhost, addin, examples):
    found = {}
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry.txt")
        subprocess.run([xlhost, "register", addin, "--registry", registry], check=True, capture_output=True)
        for k, (book, lines, sheets) in enumerate(GNUMERIC_RUNS):
            source = os.path.join(folder, book)
            shutil.copy(os.path.join(examples, book), source)
            script = os.path.join(folder, "macro.bas")
            with open(script, "w", encoding="utf-8") as f:
                f.write("Sub Recorded()\n" + "".join("    " + line + "\n" for line in lines) + "End Sub\n")
            saved = os.path.join(folder, f"saved{k}.xlsx")
            subprocess.run([xlhost, "run", source, script, "--save", saved, "--registry", registry], check=True,
                           capture_output=True)
            found.update(read_sheets(saved, sheets, GNUMERIC_ROWS, GNUMERIC_COLUMNS))
    write_tsv(os.path.join(HERE, "solve_reports_ssconvert.tsv"),
              "text of the report cell as ssconvert reads it (make_solve_reports_ssconvert.py)", found)


if __name__ == "__main__":
    main(*sys.argv[1:4])
