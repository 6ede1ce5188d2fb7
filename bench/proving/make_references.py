#!/usr/bin/python3
"""Computes the references of the proving ground's models and writes references.json: for each model
(family/name) its status (optimal, infeasible, unbounded), optimal objective, a point where one is
known, and how it was computed. Never from the add-in's own output.

- closed: the family states it in closed form (the formula is in its "how").
- lp: in the model's own units (magnitude 1), the best vertex by exact enumeration in fractions
  where the model is small and bounded, checked against scipy's linprog (HiGHS); integer models by
  scipy's milp, checked against CBC through an LP file; infeasible and unbounded from linprog's
  status. The model at magnitude m then has the optimum m f* at m x*.
- nlp: scipy minimize (SLSQP) from many starts, the best kept (families with a published or closed
  optimum give it, and this only checks it).

    /usr/bin/python3 bench/proving/make_references.py [--family F,...]
Needs scipy (not needed to run the proving ground).
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import families  # noqa: E402
from model import ROOT, model_id  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "examples"))
from make_examples import lp_vertices  # noqa: E402  (vertex enumeration in exact fractions)

REL = {"1": "<=", "2": "=", "3": ">="}


def lp_scipy(recipe):
    """(status, objective, point) by linprog, or milp for integer models."""
    import numpy as np
    from scipy.optimize import Bounds, LinearConstraint, linprog, milp

    c = np.array(recipe["c"], float) * (-1 if recipe["sense"] == "max" else 1)
    a = np.array([r[0] for r in recipe["rows"]], float)
    lo = np.array([r[2] if r[1] in ("2", "3") else -np.inf for r in recipe["rows"]])
    hi = np.array([r[2] if r[1] in ("1", "2") else np.inf for r in recipe["rows"]])
    blo = [-np.inf if v is None else v for v in recipe["lo"]]
    bhi = [np.inf if v is None else v for v in recipe["hi"]]
    integrality = np.zeros(len(c))
    for j in recipe["integer"]:
        integrality[j] = 1
    if recipe["integer"]:
        r = milp(c, constraints=[LinearConstraint(a, lo, hi)], bounds=Bounds(blo, bhi), integrality=integrality,
                 options={"mip_rel_gap": 0})
        status = {0: "optimal", 2: "infeasible", 3: "unbounded"}.get(r.status, f"milp status {r.status}")
    else:
        r = linprog(c, A_ub=np.vstack([a[np.isfinite(hi)], -a[np.isfinite(lo)]]) if len(a) else None,
                    b_ub=np.concatenate([hi[np.isfinite(hi)], -lo[np.isfinite(lo)]]) if len(a) else None,
                    bounds=list(zip(blo, bhi)), method="highs")
        status = {0: "optimal", 2: "infeasible", 3: "unbounded"}.get(r.status, f"linprog status {r.status}")
    if status != "optimal":
        return status, None, None
    f = float(r.fun) * (-1 if recipe["sense"] == "max" else 1)
    return status, f, [float(v) for v in r.x]


def lp_cbc(recipe):
    """The optimum by CBC through an LP file (a second method for integer models)."""
    n = len(recipe["c"])
    term = lambda coeffs: " ".join(f"{'+' if a >= 0 else '-'} {abs(a)!r} x{j}" for j, a in enumerate(coeffs) if a)  # noqa: E731
    lines = ["Maximize" if recipe["sense"] == "max" else "Minimize", " obj: " + term(recipe["c"]), "Subject To"]
    for i, (a, rel, b) in enumerate(recipe["rows"]):
        lines.append(f" r{i}: {term(a)} {REL[rel]} {b!r}")
    lines.append("Bounds")
    for j in range(n):
        lo = "-inf" if recipe["lo"][j] is None else repr(recipe["lo"][j])
        hi = "+inf" if recipe["hi"][j] is None else repr(recipe["hi"][j])
        lines.append(f" {lo} <= x{j} <= {hi}")
    if recipe["integer"]:
        lines.append("General")
        lines.append(" " + " ".join(f"x{j}" for j in recipe["integer"]))
    lines.append("End")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "m.lp")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        out = subprocess.run(["cbc", path, "solve", "solu", os.path.join(tmp, "s.txt")], capture_output=True,
                             text=True).stdout
        with open(os.path.join(tmp, "s.txt")) as f:
            head = f.readline()
    if "Optimal" not in head:
        return None
    return float(head.split("objective value")[1].strip())


def lp_reference(recipe):
    status, f, x = lp_scipy(recipe)
    how = "milp (HiGHS), integer gap 0" if recipe["integer"] else "linprog (HiGHS)"
    n = len(recipe["c"])
    if status == "optimal" and not recipe["integer"] and n <= 8 and all(v == 0 for v in recipe["lo"]):
        rows = [([Fraction(str(a)) for a in r[0]], REL[r[1]], Fraction(str(r[2]))) for r in recipe["rows"]]
        rows += [([1 if k == j else 0 for k in range(n)], "<=", Fraction(str(recipe["hi"][j])))
                 for j in range(n) if recipe["hi"][j] is not None]
        sign = -1 if recipe["sense"] == "min" else 1
        c = [Fraction(str(v)) for v in recipe["c"]]
        best = lp_vertices(rows, n, lambda p: sign * sum(a * v for a, v in zip(c, p)))
        exact = float(sign * best[0])
        if abs(exact - f) > 1e-9 * max(1.0, abs(exact)):
            raise SystemExit(f"vertex enumeration {exact} and linprog {f} disagree")
        f, x = exact, [float(v) for v in best[1]]
        how = "best vertex by exact enumeration in fractions, agreeing with linprog (HiGHS)"
    if status == "optimal" and recipe["integer"]:
        second = lp_cbc(recipe)
        if second is None or abs(second - f) > 1e-7 * max(1.0, abs(f)):
            raise SystemExit(f"milp {f} and CBC {second} disagree")
        how += ", agreeing with CBC through an LP file"
    m = recipe["mag"]
    obj_factor = recipe.get("obj_factor", m)
    var_factor = recipe.get("var_factor", [m] * n)
    ref = {"status": status, "how": how + (f"; then the model at magnitude {m:g}" if m != 1 else "")}
    if recipe.get("const"):
        ref["how"] += f"; plus the objective's constant {recipe['const']:g}"
    if status == "optimal":
        ref["objective"] = (f + recipe.get("const", 0.0)) * obj_factor
        ref["point"] = [v * k for v, k in zip(x, var_factor)]
    return ref


def formula_function(text, n):
    """A spreadsheet formula over X1..Xn as a Python function of x (for the checks of published optima)."""
    expr = text.lstrip("=").replace("^", "**")
    expr = re.sub(r"(?<![A-Za-z0-9_.])X(\d+)(?![0-9(])", lambda m: f"x[{int(m.group(1)) - 1}]", expr)
    # The spreadsheet negates before it raises to a power: -X1^2 is (-X1)^2.
    expr = re.sub(r"(^|[(,=+*/<>-])-(x\[\d+\])\*\*", r"\1(-\2)**", expr)
    for name, py in (("LN", "math.log"), ("EXP", "math.exp"), ("SIN", "math.sin"), ("COS", "math.cos"),
                     ("SQRT", "math.sqrt"), ("ABS", "abs"), ("LOG10", "math.log10")):
        expr = re.sub(rf"\b{name}\(", py + "(", expr)
    code = compile(expr, text, "eval")
    return lambda x: eval(code, {"math": math, "abs": abs}, {"x": x})  # noqa: S307 - our own formulas


def check_published(name, c):
    """SLSQP from the published start and 40 random ones: a better point than the published optimum
    means the problem text or the optimum is wrong; a failure to reach it is only noted."""
    import numpy as np
    from scipy.optimize import minimize

    n = len(c["start"])
    f = formula_function(c["objective"], n)
    cons = []
    for formula, relation, value in c["rows"]:
        g = formula_function(formula, n)
        if relation == ">=":
            cons.append({"type": "ineq", "fun": lambda x, g=g, v=value: g(x) - v})
        elif relation == "<=":
            cons.append({"type": "ineq", "fun": lambda x, g=g, v=value: v - g(x)})
        else:
            cons.append({"type": "eq", "fun": lambda x, g=g, v=value: g(x) - v})
    bounds = [(None if not math.isfinite(lo) else lo, None if not math.isfinite(hi) else hi)
              for lo, hi in zip(c["lower"], c["upper"])]
    rnd = np.random.default_rng(7)
    best = math.inf
    starts = [np.array(c["start"], float)] + [np.array(c["start"], float) + rnd.normal(0, 2, n) for _ in range(40)]
    for x0 in starts:
        x0 = np.array([min(max(v, lo if lo is not None else -1e9), hi if hi is not None else 1e9)
                       for v, (lo, hi) in zip(x0, bounds)])
        try:
            with np.errstate(all="ignore"):
                r = minimize(f, x0, method="SLSQP", bounds=bounds, constraints=cons,
                             options={"maxiter": 500, "ftol": 1e-12})
        except (ValueError, OverflowError, ZeroDivisionError):
            continue
        if r.success and all(k["fun"](r.x) >= -1e-7 if k["type"] == "ineq" else abs(k["fun"](r.x)) <= 1e-7
                             for k in cons):
            best = min(best, float(r.fun))
    published = c["optimum"]
    if best < published - 1e-6 * max(1.0, abs(published)):
        raise SystemExit(f"{name}: SLSQP finds {best} below the published optimum {published}")
    agree = abs(best - published) <= 1e-5 * max(1.0, abs(published))
    return "checked by SLSQP from 41 starts" if agree else f"SLSQP from 41 starts reached {best:.10g} at best"


CHECKED = {}


def gibbs_reference(mag):
    """The equilibrium at one mole scale by SLSQP from 30 starts (in logarithms of the moles, so that
    species near 1E-8 are resolved), the best kept; the Gibbs energy is homogeneous of degree 1 in the
    moles, so at m times the atoms it is m f* at m x*."""
    import numpy as np
    from scipy.optimize import minimize

    from families_more import GIBBS_A, GIBBS_B, GIBBS_C

    c, a, b = np.array(GIBBS_C), np.array(GIBBS_A, float), np.array(GIBBS_B, float)

    def f(y):
        x = np.exp(y)
        return float(np.sum(x * (c + y - np.log(x.sum()))))

    rnd = np.random.default_rng(3)
    best = None
    for k in range(30):
        y0 = np.log(np.full(10, 0.1)) if k == 0 else rnd.uniform(-8, 0, 10)
        r = minimize(f, y0, method="SLSQP", constraints=[{"type": "eq", "fun": lambda y: a @ np.exp(y) - b}],
                     bounds=[(math.log(1e-12), 2)] * 10, options={"maxiter": 1000, "ftol": 1e-14})
        if r.success and np.abs(a @ np.exp(r.x) - b).max() < 1e-9 and (best is None or r.fun < best.fun):
            best = r
    x = np.exp(best.x)
    return {"status": "optimal", "objective": best.fun * mag, "point": [float(v) * mag for v in x],
            "how": "SLSQP from 30 starts in the logarithms of the moles, the best kept; times the magnitude"}


def reference(m):
    recipe = m["reference"]
    if recipe["kind"] == "closed":
        ref = {k: v for k, v in recipe.items() if k not in ("kind", "check")}
        if "check" in recipe:
            key = recipe["check"]["objective"] + repr(recipe["check"]["rows"])
            if key not in CHECKED:
                CHECKED[key] = check_published(model_id(m), recipe["check"])
            ref["how"] += "; " + CHECKED[key]
        return ref
    if recipe["kind"] == "lp":
        return lp_reference(recipe)
    if recipe["kind"] == "gibbs":
        return gibbs_reference(recipe["mag"])
    raise SystemExit(f"{model_id(m)}: unknown reference kind {recipe['kind']}")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--family", help="comma-separated families to recompute (the others are kept)")
    args = ap.parse_args(argv)
    path = os.path.join(HERE, "references.json")
    refs = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            refs = json.load(f)
    wanted = set(args.family.split(",")) if args.family else None
    for m in families.all_models():
        if wanted and m["family"] not in wanted:
            continue
        ref = reference(m)
        refs[model_id(m)] = ref
    with open(path, "w", encoding="utf-8") as f:
        json.dump(refs, f, indent=1, sort_keys=True)
        f.write("\n")
    print(f"{len(refs)} references in {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
