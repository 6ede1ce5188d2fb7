"""Writes feasibility_glpk.json: small infeasible LPs and, for every set of their constraints and
variable bounds, whether GLPK finds that set alone infeasible. The Feasibility report's listed set is
then checked against these data (infeasible, and feasible once any member is dropped) without GLPK.
Run once when a model is added or changed (needs glpsol from Debian's glpk-utils):

    python3 tests/e2e/make_feasibility_glpk.py

Variables are free (no sign restriction); a bound is a constraint on one variable cell against a
number. Items are numbered rows first, then bounds; a set is a bit mask of items. The road test puts
consecutive rows of one relation into one constraint block.
"""
import os
import subprocess
import tempfile

from make_sensitivity_glpk import write_data

MODELS = [
    {"name": "two-rows", "variables": 2,
     "rows": [("Cap", [1, 1], "<=", 4), ("Mix", [1, -1], "<=", 1), ("Need", [1, 1], ">=", 6)],
     "bounds": []},
    {"name": "bounds-and-a-row", "variables": 2,
     "rows": [("Cap", [1, 1], "<=", 4), ("Spread", [1, -1], ">=", -10)],
     "bounds": [(0, ">=", 3), (1, ">=", 2), (1, "<=", 8)]},
    {"name": "equality", "variables": 2,
     "rows": [("Total", [1, 1], "=", 5), ("Left", [1, 0], "<=", 1), ("Right", [0, 1], "<=", 2),
              ("Slack", [1, 2], "<=", 20)],
     "bounds": [(0, ">=", -5)]},
    {"name": "three-blocks", "variables": 3,
     "rows": [("A", [1, 1, 0], "<=", 2), ("B", [0, 1, 1], "<=", 2), ("C", [1, 0, 1], "<=", 2),
              ("Sum", [1, 1, 1], ">=", 4)],
     "bounds": [(2, "<=", 10)]},
]


def term(c, j):
    return f"{'-' if c < 0 else '+'} {abs(c)!r} x{j + 1}"


def infeasible(model, mask):
    rows = model["rows"] + [([1 if k == v else 0 for k in range(model["variables"])], rel, rhs)
                            for v, rel, rhs in model["bounds"]]
    rows = [r if len(r) == 3 else r[1:] for r in rows]
    n = model["variables"]
    lines = ["Minimize", " obj: " + " ".join(f"+ 0 x{j + 1}" for j in range(n)), "Subject To"]
    for i, (coeffs, rel, rhs) in enumerate(rows):
        if mask >> i & 1:
            lines.append(f" r{i + 1}: " + " ".join(term(c, j) for j, c in enumerate(coeffs) if c != 0) + f" {rel} {rhs!r}")
    if len(lines) == 3:
        return False
    lines += ["Bounds"] + [f" x{j + 1} free" for j in range(n)] + ["End"]
    with tempfile.TemporaryDirectory() as folder:
        lp = os.path.join(folder, "m.lp")
        with open(lp, "w") as f:
            f.write("\n".join(lines) + "\n")
        run = subprocess.run(["glpsol", "--nopresol", "--lp", lp], capture_output=True, text=True, check=True)
    if "OPTIMAL LP SOLUTION FOUND" in run.stdout:
        return False
    if "HAS NO PRIMAL FEASIBLE SOLUTION" in run.stdout:
        return True
    raise SystemExit(f"{model['name']} {mask}: {run.stdout}")


def main():
    out = []
    for model in MODELS:
        items = len(model["rows"]) + len(model["bounds"])
        masks = [m for m in range(1 << items) if infeasible(model, m)]
        if (1 << items) - 1 not in masks:
            raise SystemExit(f"{model['name']} is feasible")
        out.append({**model, "rows": [list(r) for r in model["rows"]], "bounds": [list(b) for b in model["bounds"]],
                    "infeasible": masks})
    write_data("feasibility_glpk.json", out)


if __name__ == "__main__":
    main()
