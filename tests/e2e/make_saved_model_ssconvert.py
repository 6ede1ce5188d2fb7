#!/usr/bin/python3
"""Makes saved_model_ssconvert.tsv: the product mix solved and saved in the classic form by macro
through xlhost (into $Z$1), then recalculated by Gnumeric's ssconvert; the values it computes for
the saved cells Z1 (objective), Z2 (COUNT of the block) and Z3 (the constraint test) are written
as data for test_save_load_road.py. Run once when the saved form changes; CI needs no Gnumeric.

    make_saved_model_ssconvert.py XLHOST AMBREL32_XLL
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")


def main(xlhost, addin):
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry.txt")
        subprocess.run([xlhost, "register", addin, "--registry", registry], check=True, capture_output=True)
        book = os.path.join(folder, "product-mix.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), book)
        script = os.path.join(folder, "macro.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write('Sub Recorded()\n    SolverSolve UserFinish:=True\n    SolverFinish KeepFinal:=1\n'
                    '    SolverSave SaveArea:="$Z$1"\nEnd Sub\n')
        saved = os.path.join(folder, "saved.xlsx")
        subprocess.run([xlhost, "run", book, script, "--save", saved, "--registry", registry], check=True,
                       capture_output=True)
        out = os.path.join(folder, "saved.csv")
        subprocess.run(["ssconvert", "--recalc", saved, out], check=True, capture_output=True)
        with open(out, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        column = ord("Z") - ord("A")
        with open(os.path.join(HERE, "saved_model_ssconvert.tsv"), "w", encoding="utf-8") as f:
            f.write("# cell\tvalue after ssconvert --recalc (make_saved_model_ssconvert.py)\n")
            for row in range(3):
                f.write(f"Z{row + 1}\t{rows[row][column]}\n")


if __name__ == "__main__":
    main(*sys.argv[1:3])
