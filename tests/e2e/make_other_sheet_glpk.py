"""Writes other_sheet_glpk.json: LPs whose right sides lie on other sheets of the workbook, by
reference and by formula, with what GLPK's `glpsol --ranges` reports for them, read back as the
Sensitivity report shows it (see make_sensitivity_glpk.py, whose reading this script shares). Run
once when a model is added or changed; the tests only read the data:

    python3 tests/e2e/make_other_sheet_glpk.py

Each row's "place" says where the road test puts its right side: "Data!A1" (a cell of sheet Data),
"=Other!B2*2" (a formula over a cell of sheet Other, which holds half the right side) or "const".
"""
from make_sensitivity_glpk import solve, write_data

MODELS = [
    {"name": "twosheets", "sense": "max", "variables": ["X", "Y"], "objective": [1, 2],
     "rows": [("Stock", [1, 1], "<=", 4), ("Labour", [1, 3], "<=", 6), ("Cap", [0, 1], "<=", 3)],
     "places": ["Data!A1", "=Other!B2*2", "const"]},
    {"name": "cover", "sense": "min", "variables": ["P", "Q"], "objective": [2, 3],
     "rows": [("Need", [1, 1], ">=", 5), ("Mix", [1, 2], ">=", 8), ("Limit", [1, 0], "<=", 4)],
     "places": ["=Other!B2*2", "Data!A1", "const"]},
]


def main():
    out = []
    for model in MODELS:
        out.append({**model, "rows": [list(r) for r in model["rows"]], "glpk": solve(model)})
    write_data("other_sheet_glpk.json", out)


if __name__ == "__main__":
    main()
