"""Writes sensitivity_glpk.json: small nondegenerate LPs and what GLPK's `glpsol --ranges` reports
for them, read back as the Sensitivity report shows it. Run once when a model is added or changed
(needs glpsol from Debian's glpk-utils, `scripts/setup glpk-utils`; the tests only read the data):

    python3 tests/e2e/make_sensitivity_glpk.py

Each model is written as a CPLEX LP file (every variable >= 0) and solved by glpsol. Per variable:
final value, reduced cost (glpsol's marginal), objective coefficient and its allowable increase and
decrease (the ends of glpsol's objective coefficient range); per constraint: final value, shadow
price (marginal), right side and its allowable increase and decrease (the ends of glpsol's activity
range for a binding row; for a row with slack the side away from its bound is unlimited and the
other is the slack). An unlimited amount is 1E+30. The script stops when a model is degenerate (a
basic variable or row at a bound, or a nonbasic one with zero marginal), as ranging is then not
unique.
"""
import json
import os
import subprocess
import sys
import tempfile

INF = 1e30

MODELS = [
    {"name": "product-mix", "sense": "max", "variables": ["Tables", "Chairs", "Desks"], "objective": [20, 25, 35],
     "rows": [("Wood", [4, 3, 5], "<=", 200), ("Labour", [2, 2, 3], "<=", 120), ("Finishing", [1, 2, 1], "<=", 60)]},
    {"name": "diet", "sense": "min", "variables": ["Oats", "Milk", "Eggs"], "objective": [3, 2.5, 4],
     "rows": [("Energy", [1, 1, 2], ">=", 4), ("Protein", [3, 1, 2], ">=", 6), ("Fat", [1, 2, 1], "<=", 9)]},
    {"name": "plant", "sense": "max", "variables": ["P", "Q", "R", "S"], "objective": [5, 4, 3, 1],
     "rows": [("Machine", [2, 3, 1, 1], "<=", 5), ("Labour", [4, 1, 2, 3], "<=", 11),
              ("Material", [3, 4, 2, 2], "<=", 8), ("Contract", [0, 0, 0, 1], ">=", 0.5)]},
    {"name": "blend", "sense": "min", "variables": ["Corn", "Soy", "Oats"], "objective": [0.25, 0.45, 0.3],
     "rows": [("Total", [1, 1, 1], "=", 100), ("Protein", [0.1, 0.4, 0.2], ">=", 22),
              ("Fibre", [0.02, 0.06, 0.1], "<=", 6)]},
]


def lp_text(model):
    def expr(coeffs):
        return " + ".join(f"{c!r} x{j + 1}" for j, c in enumerate(coeffs) if c != 0)
    lines = ["Maximize" if model["sense"] == "max" else "Minimize", " obj: " + expr(model["objective"]), "Subject To"]
    for i, (_, coeffs, rel, rhs) in enumerate(model["rows"]):
        lines.append(f" r{i + 1}: {expr(coeffs)} {rel} {rhs!r}")
    lines.append("End")
    return "\n".join(lines) + "\n"


def number(token):
    if token == ".":
        return 0.0
    if token in ("+Inf", "-Inf"):
        return INF if token[0] == "+" else -INF
    return float(token)


def entries(report):
    """(name, status, first-line numbers, second-line numbers) of each row or column entry."""
    lines = report.splitlines()
    found = []
    for k, line in enumerate(lines):
        parts = line.split()
        if len(parts) >= 8 and parts[0].isdigit() and parts[2] in ("BS", "NL", "NU", "NF", "NS"):
            second = lines[k + 1].split()
            found.append((parts[1], parts[2], [number(t) for t in parts[3:8]], [number(t) for t in second[:4]]))
    return found


def amount(value):
    return INF if abs(value) >= INF else value


def solve(model):
    with tempfile.TemporaryDirectory() as folder:
        lp, ranges = os.path.join(folder, "m.lp"), os.path.join(folder, "m.rng")
        with open(lp, "w") as f:
            f.write(lp_text(model))
        subprocess.run(["glpsol", "--lp", lp, "--ranges", ranges], check=True, capture_output=True)
        with open(ranges) as f:
            report = f.read()
    found = entries(report)
    m = len(model["rows"])
    rows, columns = found[:m], found[m:]
    result = {"variables": [], "constraints": []}
    for j, (name, status, first, second) in enumerate(columns):
        activity, coef, _, _, coef_low = first
        marginal, _, _, coef_high = second
        if (status == "BS") == (activity == 0) or (status != "BS" and marginal == 0):
            sys.exit(f"{model['name']}: column {name} is degenerate")
        result["variables"].append({"final": activity, "reduced": marginal, "coefficient": coef,
                                    "increase": amount(coef_high - coef if coef_high < INF else INF),
                                    "decrease": amount(coef - coef_low if coef_low > -INF else INF)})
    for i, (name, status, first, second) in enumerate(rows):
        activity, slack, _, act_low, _ = first
        marginal, _, act_high, _ = second
        rel, rhs = model["rows"][i][2], model["rows"][i][3]
        if status == "BS":
            if slack == 0:
                sys.exit(f"{model['name']}: row {name} is degenerate")
            increase, decrease = (INF, abs(slack)) if rel == "<=" else (abs(slack), INF)
        else:
            if marginal == 0:
                sys.exit(f"{model['name']}: row {name} is degenerate")
            increase = INF if act_high >= INF else act_high - rhs
            decrease = INF if act_low <= -INF else rhs - act_low
        result["constraints"].append({"final": activity, "shadow": marginal, "rhs": rhs,
                                      "increase": amount(increase), "decrease": amount(decrease)})
    return result


def write_data(name, data):
    """The data as JSON into `name` beside these scripts, where the road tests read them."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
    print("wrote", path)


def main():
    out = []
    for model in MODELS:
        out.append({**model, "rows": [list(r) for r in model["rows"]], "glpk": solve(model)})
    write_data("sensitivity_glpk.json", out)


if __name__ == "__main__":
    main()
