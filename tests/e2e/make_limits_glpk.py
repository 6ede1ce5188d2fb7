"""Writes limits_glpk.json: for small LPs, each variable's lower and upper limit with the other
variables fixed at the optimum, and the objective's value there, solved by hand with GLPK. Run once
when a model is added or changed (needs glpsol from Debian's glpk-utils; the tests only read the data):

    python3 tests/e2e/make_limits_glpk.py

The optimum is GLPK's own (the script stops unless it is unique: every basic variable away from 0 and
every nonbasic one with a non-zero marginal). Then, per variable j, two LPs with the same rows and
every other variable fixed at its optimal value: minimise x_j and maximise x_j (x_j >= 0). A limit
that GLPK finds unbounded is kept as null; the objective at a limit is computed from the fixed values
and the limit.
"""
import os
import subprocess
import sys
import tempfile

from make_sensitivity_glpk import MODELS as SENSITIVITY_MODELS
from make_sensitivity_glpk import lp_text, write_data

MODELS = SENSITIVITY_MODELS + [
    # No row holds either variable up: both upper limits are unbounded.
    {"name": "open", "sense": "min", "variables": ["Left", "Right"], "objective": [3, 1],
     "rows": [("Need", [1, 1], ">=", 4), ("Least", [1, 0], ">=", 1)]},
]


def glpsol(text):
    """GLPK's status, objective and column values of the LP text."""
    with tempfile.TemporaryDirectory() as folder:
        lp, sol = os.path.join(folder, "m.lp"), os.path.join(folder, "m.sol")
        with open(lp, "w") as f:
            f.write(text)
        run = subprocess.run(["glpsol", "--nopresol", "--lp", lp, "--write", sol], check=True, capture_output=True, text=True)
        with open(sol) as f:
            lines = f.read().splitlines()
    status = next(line.split()[2] for line in lines if line.startswith("c Status:"))
    if "UNBOUNDED PRIMAL" in run.stdout:
        status = "UNBOUNDED"
    columns = [line.split() for line in lines if line.startswith("j ")]
    return status, [(c[2], float(c[3]), float(c[4])) for c in columns]


def with_bounds(model, sense, objective, fixed):
    """The model's rows with a new objective and some variables fixed."""
    text = lp_text({**model, "sense": sense, "objective": objective})
    # Every column named in the objective, so that GLPK numbers the columns x1, x2, ... in order.
    first = text.splitlines()[1]
    text = text.replace(first, " obj: " + " + ".join(f"{c!r} x{j + 1}" for j, c in enumerate(objective)), 1)
    bounds = "".join(f" x{j + 1} = {v!r}\n" for j, v in fixed.items())
    return text.replace("End\n", "Bounds\n" + bounds + "End\n") if bounds else text


def limits(model):
    status, columns = glpsol(lp_text(model))
    if status != "OPTIMAL":
        sys.exit(f"{model['name']}: {status}")
    point = [value for _, value, _ in columns]
    for j, (state, value, dual) in enumerate(columns):
        if (state == "b") == (value == 0) or (state != "b" and dual == 0):
            sys.exit(f"{model['name']}: the optimum is not unique (column {j + 1})")
    c = model["objective"]
    found = []
    for j in range(len(point)):
        fixed = {k: point[k] for k in range(len(point)) if k != j}
        unit = [1 if k == j else 0 for k in range(len(point))]
        entry = {"final": point[j]}
        for side, sense in (("lower", "min"), ("upper", "max")):
            status, cols = glpsol(with_bounds(model, sense, unit, fixed))
            if status == "UNBOUNDED":
                entry[side] = entry[side + "_target"] = None
                continue
            if status != "OPTIMAL":
                sys.exit(f"{model['name']} x{j + 1} {sense}: {status}")
            limit = cols[j][1]
            entry[side] = limit
            entry[side + "_target"] = sum(c[k] * (limit if k == j else point[k]) for k in range(len(point)))
        found.append(entry)
    return {"target": sum(ck * xk for ck, xk in zip(c, point)), "variables": found}


def main():
    out = [{**m, "rows": [list(r) for r in m["rows"]], "glpk": limits(m)} for m in MODELS]
    write_data("limits_glpk.json", out)


if __name__ == "__main__":
    main()
