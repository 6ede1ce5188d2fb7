"""The proving ground's other families: quadratic programs, Hock-Schittkowski problems in other
units, portfolios with ratio rows, knapsacks, assignments and lot sizing (through branch and bound),
power and log models, least-squares fits, and non-smooth models the simplex engine must refuse."""
import math
import os
import random
import re
import sys

from model import BIN, EQ, GE, INT, LE, ROOT, absolute, column, model, number, qualify, tag

sys.path.insert(0, os.path.join(ROOT, "bench", "hs_road"))
from hs_road import parse_problems  # noqa: E402  (the Hock-Schittkowski file's reader)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
# The lot-sizing plan's data: demand, capacity, per product hours, setup hours, setup and holding costs.
from test_grg_units_road import CAPACITY, DEMAND, PRODUCTS, WEEKS  # noqa: E402


def simple(family, name, cells, var, objective, sense, constraints, checks, starts, klass, ref, *, engines=("grg",),
           fscale=1.0, options=None, axes=None, subset=None, sheets=None):
    """A model on one sheet "Model" whose variables are the cells `var` (a contiguous range)."""
    adj = f"Model!{absolute(var[0])}" + (f":{absolute(var[-1])}" if len(var) > 1 else "")
    return model(family, name, sheets=sheets or [("Model", cells)], variables=[(0, v) for v in var], adj=adj,
                 objective=(0, objective), sense=sense, constraints=constraints, checks=checks, starts=starts,
                 klass=klass, engines=list(engines), reference=ref, fscale=fscale, options=options, axes=axes,
                 subset=subset)


def closed(status, objective=None, point=None, how=""):
    ref = {"kind": "closed", "status": status, "how": how}
    if status == "optimal":
        ref["objective"], ref["point"] = objective, point
    return ref


def box(var, lo, hi, size):
    """Bounds on the variable cells as constraints and checks."""
    cons, checks = [], []
    rng = f"Model!{absolute(var[0])}:{absolute(var[-1])}" if len(var) > 1 else f"Model!{absolute(var[0])}"
    if lo is not None:
        cons.append((rng, GE, number(lo)))
        checks += [(0, v, GE, lo, size) for v in var]
    if hi is not None:
        cons.append((rng, LE, number(hi)))
        checks += [(0, v, LE, hi, size) for v in var]
    return cons, checks


# ---- quadratic programs ----

def qp():
    two = ["A1", "A2"]
    out = []
    # Convex, with a row: projection of (5s, 7s) on A1 + A2 <= 11s: (4.5s, 6.5s), s^2/2.
    for s in (1e-3, 1.0, 1e3, 1e6):
        a, b, c = 5 * s, 7 * s, 11 * s
        cells = {"A3": f"=(A1-{number(a)})^2+(A2-{number(b)})^2", "A4": "=A1+A2"}
        for integer in (False, True):
            if integer and s != 1e3:
                continue
            cons = [("Model!$A$4", LE, number(c))] + ([("Model!$A$1:$A$2", INT, "")] if integer else [])
            checks = [(0, "A4", LE, c, c)] + ([(0, v, "int", 0, 1) for v in two] if integer else [])
            out.append(simple("qp", f"convex_row_x{tag(s)}" + ("_int" if integer else ""), cells, two, "A3", "min", cons,
                              checks, {"zero": [0, 0], "scale": [s, s], "far": [1e3 * s, 1e3 * s]}, "convex-qp",
                              closed("optimal", s * s / 2, [4.5 * s, 6.5 * s], "projection of (5s, 7s) on the row"),
                              engines=("grg", "simplex"), fscale=s * s / 2,
                              subset={"start": ["zero"]} if s == 1e3 else None))
    # Convex, bounded on [0, 1E7]^2 with its optimum inside, from the optimum and from 0.
    cells = {"A3": "=(A1-1E6)^2+(A2-2E6)^2"}
    cons, checks = box(two, 0, 1e7, 1e7)
    out.append(simple("qp", "convex_box_1e6", cells, two, "A3", "min", cons, checks,
                      {"given": [1e6, 2e6], "zero": [0, 0]}, "convex-qp",
                      closed("optimal", 0.0, [1e6, 2e6], "the squares vanish inside the box"),
                      engines=("grg", "simplex"), fscale=1e6, subset={"start": ["given", "zero"]}))
    # Concave maximisation.
    cells = {"A3": "=1E6-1E-6*(A1-5E5)^2-1E-6*(A2-3E5)^2"}
    cons, checks = box(two, 0, 1e6, 1e6)
    out.append(simple("qp", "concave_max", cells, two, "A3", "max", cons, checks, {"zero": [0, 0], "given": [1, 1]},
                      "convex-qp", closed("optimal", 1e6, [5e5, 3e5], "the squares vanish"),
                      engines=("grg", "simplex"), fscale=1e6, subset={"start": ["zero"]}))
    # A free square.
    out.append(simple("qp", "free_square", {"A3": "=(A1-5000)^2"}, ["A1"], "A3", "min", [], [],
                      {"zero": [0], "far": [5e6]}, "convex-qp", closed("optimal", 0.0, [5000], "a square"),
                      engines=("grg", "simplex"), fscale=25.0, subset={"start": ["zero"]}))
    # The quadratic method's early stop: min (A1-A2)^2 + A1 + A2, A1 >= 500, from (1000, 0).
    cells = {"A3": "=(A1-A2)^2+A1+A2", "A4": "=A1"}
    cons, checks = box(two, 0, 1000, 1000)
    out.append(simple("qp", "diagonal_valley", cells, two, "A3", "min", cons + [("Model!$A$4", GE, "500")],
                      checks + [(0, "A4", GE, 500, 500)], {"given": [1000, 0], "zero": [0, 0]}, "convex-qp",
                      closed("optimal", 999.75, [500, 499.5], "A1 on 500, then 2 (500 - A2) = 1"),
                      engines=("grg", "simplex"), fscale=1000.0, subset={"start": ["given"]}))
    # The same with A1 >= 500 written as a bound on the variable cell.
    cons, checks = box(two, 0, 1000, 1000)
    out.append(simple("qp", "diagonal_valley_bound", {"A3": "=(A1-A2)^2+A1+A2"}, two, "A3", "min",
                      cons + [("Model!$A$1", GE, "500")], checks + [(0, "A1", GE, 500, 500)],
                      {"given": [1000, 0], "zero": [0, 0]}, "convex-qp",
                      closed("optimal", 999.75, [500, 499.5], "A1 on 500, then 2 (500 - A2) = 1"),
                      engines=("grg", "simplex"), fscale=1000.0, subset={"start": ["given"]}))
    # Non-convex: the simplex engine must refuse (7) or find the global optimum.
    cons, checks = box(two, 0, 1e6, 1e6)
    out.append(simple("qp", "bilinear_max", {"A3": "=1E-7*A1*A2"}, two, "A3", "max", cons, checks,
                      {"given": [1, 1], "zero": [0, 0]}, "qp",
                      closed("optimal", 1e5, [1e6, 1e6], "increasing in both: the far corner"),
                      engines=("grg", "simplex"), fscale=1e5, subset={"start": ["given"]}))
    out.append(simple("qp", "concave_min", {"A3": "=-1E-9*A1^2+A2"}, two, "A3", "min", cons, checks,
                      {"zero": [0, 0], "given": [1, 1]}, "qp",
                      closed("optimal", -1000.0, [1e6, 0], "A1 at its far bound, A2 at 0"),
                      engines=("grg", "simplex"), fscale=1000.0, subset={"start": ["zero"]}))
    cells = {"A3": "=A1^2-1E-7*A2^2", "A4": "=0.001*A2"}
    out.append(simple("qp", "saddle_row", cells, two, "A3", "min",
                      [("Model!$A$4", LE, "1"), ("Model!$A$1:$A$2", GE, "0")],
                      [(0, "A4", LE, 1, 1), (0, "A1", GE, 0, 1000), (0, "A2", GE, 0, 1000)],
                      {"zero": [0, 0], "given": [0, 500]}, "qp",
                      closed("optimal", -0.1, [0, 1000], "A1 at 0, A2 at the row's end"),
                      engines=("grg", "simplex"), fscale=0.1, subset={"start": ["zero", "given"]}))
    out.append(simple("qp", "saddle_free", {"A3": "=A1^2-1E-8*A2^2"}, two, "A3", "min", [], [],
                      {"zero": [0, 0], "given": [1, 1]}, "qp",
                      closed("unbounded", how="-1E-8 A2^2 falls without end"),
                      engines=("grg", "simplex"), subset={"start": ["given"]}))
    # Linear written with ^1.
    cells = {"A3": "=3*A1^1+2*A2", "A4": "=A1+A2"}
    cons, checks = box(two, 0, 3, 3)
    out.append(simple("qp", "power_one", cells, two, "A3", "max", cons + [("Model!$A$4", LE, "4")],
                      checks + [(0, "A4", LE, 4, 4)], {"zero": [0, 0]}, "linear",
                      closed("optimal", 11.0, [3, 1], "A1 at 3, A2 takes the rest of the row"),
                      engines=("grg", "simplex"), fscale=11.0, subset={"start": ["zero"]}))
    return out


# ---- Hock-Schittkowski in other units ----

HS_EXTRA = [
    {"name": "HS065", "n": 3, "start": [-5, 5, 0], "lower": [-4.5, -4.5, -5], "upper": [4.5, 4.5, 5],
     "objective": "=(X1-X2)^2+(X1+X2-10)^2/9+(X3-5)^2", "maximise": False,
     "rows": [("=48-X1^2-X2^2-X3^2", ">=", 0.0)], "optimum": 0.9535288567},
    {"name": "HS113", "n": 10, "start": [2, 3, 5, 5, 1, 2, 7, 3, 6, 10], "lower": [-math.inf] * 10,
     "upper": [math.inf] * 10,
     "objective": "=X1^2+X2^2+X1*X2-14*X1-16*X2+(X3-10)^2+4*(X4-5)^2+(X5-3)^2+2*(X6-1)^2+5*X7^2"
                  "+7*(X8-11)^2+2*(X9-10)^2+(X10-7)^2+45", "maximise": False,
     "rows": [("=105-4*X1-5*X2+3*X7-9*X8", ">=", 0.0), ("=-10*X1+8*X2+17*X7-2*X8", ">=", 0.0),
              ("=8*X1-2*X2-5*X9+2*X10+12", ">=", 0.0), ("=-3*(X1-2)^2-4*(X2-3)^2-2*X3^2+7*X4+120", ">=", 0.0),
              ("=-5*X1^2-8*X2-(X3-6)^2+2*X4+40", ">=", 0.0), ("=-(X1^2)-2*(X2-2)^2+2*X1*X2-14*X5+6*X6", ">=", 0.0),
              ("=-0.5*(X1-8)^2-2*(X2-4)^2-3*X5^2+X6+30", ">=", 0.0), ("=3*X1-6*X2-12*(X9-8)^2+7*X10", ">=", 0.0)],
     "optimum": 24.3062091},
]
HS_UNITS = ((1.0, 1.0), (1e3, 1.0), (1e-3, 1.0), (1.0, 1e6), (1.0, 1e-6))
HS_REL = {"<=": LE, "=": EQ, ">=": GE}


def hs():
    problems = parse_problems(",".join([os.path.join(ROOT, "tests", "data", "hs", "problems.txt"),
                                        os.path.join(ROOT, "tests", "road_grg", "convex_qp.txt")]))
    problems += HS_EXTRA
    out = []
    for p in problems:
        for u, t in HS_UNITS:
            var = [f"{column(j + 2)}2" for j in range(p["n"])]

            def cells_for(formula):
                def sub(mm):
                    cell = var[int(mm.group(1)) - 1]
                    return cell if u == 1 else f"({cell}/{number(u)})"
                return re.sub(r"(?<![A-Za-z0-9_.])X(\d+)(?![0-9(])", sub, formula)

            objective = cells_for(p["objective"])
            cells = {"A4": objective if t == 1 else f"={number(t)}*({objective[1:]})"}
            cons, checks = [], []
            for k, (formula, relation, value) in enumerate(p["rows"]):
                r = 6 + k
                cells[f"B{r}"] = cells_for(formula)
                cons.append((f"Model!$B${r}", HS_REL[relation], number(value)))
                checks.append((0, f"B{r}", HS_REL[relation], value, 1.0))
            for j in range(p["n"]):
                for bound, rel in ((p["lower"][j], GE), (p["upper"][j], LE)):
                    if math.isfinite(bound):
                        cons.append((f"Model!{absolute(var[j])}", rel, number(bound * u)))
                        checks.append((0, var[j], rel, bound * u, u * max(1.0, abs(bound))))
            f = p["optimum"] * t
            name = p["name"] + ("" if (u, t) == (1, 1) else (f"_vars_x{tag(u)}" if u != 1 else f"_obj_x{tag(t)}"))
            subset = None
            if (u, t) == (1, 1) or (p["name"] in ("HS065", "HS071", "HS038", "HS113", "HS100") and u != 1):
                subset = {"start": ["given"], "scaling": [1] if u != 1 else [0]}
            out.append(simple("hs", name, cells, var, "A4", "max" if p["maximise"] else "min", cons, checks,
                              {"given": [v * u for v in p["start"]]}, "smooth",
                              {"kind": "closed", "status": "optimal", "objective": f, "point": None,
                               "how": "published optimum (Hock and Schittkowski)" +
                                      (f" times {t:g} (objective in other units)" if t != 1 else ""),
                               "check": {"objective": p["objective"], "rows": p["rows"], "lower": p["lower"],
                                         "upper": p["upper"], "start": p["start"], "optimum": p["optimum"]}},
                              engines=("grg",), fscale=t * max(1.0, abs(p["optimum"])), subset=subset))
    return out


# ---- portfolios with ratio rows ----

RETURNS = (0.02, 0.035, 0.05, 0.065, 0.08, 0.09)


def portfolio():
    """Six holdings B1:G1 summing to the budget (A30), the average risk SUMPRODUCT(B1:G1,B3:G3)/A30 <= 3,
    each share B1/$A$30 <= 0.3; maximise the return. At budget 1 the best is an LP in the shares."""
    out = []
    var = [f"{c}1" for c in "BCDEFG"]
    for budget in (1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e11):
        cells = {"A30": "=SUM(B1:G1)", "H1": "=SUMPRODUCT(B1:G1,B2:G2)", "H3": "=SUMPRODUCT(B1:G1,B3:G3)/A30"}
        for k, c in enumerate("BCDEFG"):
            cells[f"{c}2"], cells[f"{c}3"], cells[f"{c}4"] = RETURNS[k], k + 1, f"={c}1/$A$30"
        cons = [("Model!$A$30", EQ, number(budget)), ("Model!$H$3", LE, "3"), ("Model!$B$4:$G$4", LE, "0.3"),
                ("Model!$B$1:$G$1", GE, "0")]
        checks = [(0, "A30", EQ, budget, budget), (0, "H3", LE, 3, 3)] + [
            (0, f"{c}4", LE, 0.3, 1) for c in "BCDEFG"] + [(0, v, GE, 0, budget) for v in var]
        rows = [([1] * 6, EQ, 1), ([1, 2, 3, 4, 5, 6], LE, 3)] + [
            ([1 if j == k else 0 for j in range(6)], LE, 0.3) for k in range(6)]
        out.append(simple("portfolio", f"budget_x{tag(budget)}", cells, var, "H1", "max", cons, checks,
                          {"given": [budget / 6] * 6, "far": [budget] + [0] * 5}, "smooth",
                          {"kind": "lp", "c": list(RETURNS), "rows": rows, "lo": [0] * 6, "hi": [None] * 6,
                           "sense": "max", "integer": [], "binary": [], "mag": budget},
                          engines=("grg",), fscale=budget * 0.05,
                          subset={"start": ["given", "far"], "scaling": [0, 1] if budget == 1e9 else [0]}
                          if budget in (1e-6, 1e9, 1e11) else None))
    return out


# ---- linear models laid out by hand, with their rows for the reference ----

def laid_out(family, name, cells, var, adj, objective, sense, c, rows, lo, hi, integer, starts, *, const=0.0,
             var_factor=None, obj_factor=1.0, fscale=1.0, engines=("grg", "simplex"), options=None, subset=None,
             extra_cons=(), checks=()):
    """rows: [(coefficients, relation, right side)] of the reference in the variables' order; the
    workbook's own constraints and checks are given by the caller (`extra_cons`, `checks`)."""
    return model(family, name, sheets=[("Model", cells)], variables=[(0, v) for v in var], adj=adj,
                 objective=(0, objective), sense=sense, constraints=list(extra_cons), checks=list(checks),
                 starts=starts, klass="linear", engines=list(engines), options=options, subset=subset, fscale=fscale,
                 reference={"kind": "lp", "c": c, "rows": rows, "lo": lo, "hi": hi, "sense": sense,
                            "integer": integer, "binary": [], "mag": 1.0, "const": const,
                            "var_factor": var_factor or [1.0] * len(c), "obj_factor": obj_factor})


VALUES = (60, 100, 120, 80, 30, 90, 45, 70, 110, 55, 65, 85)
WEIGHTS = (10, 20, 30, 15, 5, 25, 12, 18, 28, 14, 16, 22)


def knapsack():
    out = []
    n = len(VALUES)
    var = [f"{column(j + 2)}1" for j in range(n)]
    last = column(n + 1)
    for m in (1e-3, 1.0, 1e6):
        cells = {"A3": "=SUMPRODUCT(B1:M1,B2:M2)", "A4": "=SUMPRODUCT(B1:M1,B3:M3)", "A5": "=SUM(B1:M1)",
                 "A6": "=B1+C1"}
        for j in range(n):
            cells[f"{column(j + 2)}2"] = VALUES[j] * m
            cells[f"{column(j + 2)}3"] = WEIGHTS[j] * m
        cap = 100 * m
        cons = [("Model!$A$4", LE, number(cap)), ("Model!$A$5", LE, "5"), ("Model!$A$6", LE, "1"),
                (f"Model!$B$1:${last}$1", BIN, "")]
        checks = [(0, "A4", LE, cap, cap), (0, "A5", LE, 5, 5), (0, "A6", LE, 1, 1)] + [
            (0, v, "int", 0, 1) for v in var] + [(0, v, GE, 0, 1) for v in var] + [(0, v, LE, 1, 1) for v in var]
        rows = [([w * m for w in WEIGHTS], LE, cap), ([1] * n, LE, 5), ([1, 1] + [0] * (n - 2), LE, 1)]
        out.append(laid_out("knapsack", f"items12_x{tag(m)}", cells, var, f"Model!$B$1:${last}$1", "A3", "max",
                            [v * m for v in VALUES], rows, [0] * n, [1] * n, list(range(n)),
                            {"zero": [0] * n}, fscale=400 * m, extra_cons=cons, checks=checks,
                            subset={"start": ["zero"]} if m == 1 else None))
    return out


def integer_row():
    """min A1 + A2, both whole in [0, 1E7], A1 + A2 >= r: the next whole number above r."""
    out = []
    for r in (12.4, 1234567.4):
        cells = {"A3": "=A1+A2", "A4": "=A1+A2"}
        cons = [("Model!$A$4", GE, number(r)), ("Model!$A$1:$A$2", GE, "0"), ("Model!$A$1:$A$2", LE, "10000000"),
                ("Model!$A$1:$A$2", INT, "")]
        checks = [(0, "A4", GE, r, r)] + [(0, v, k, b, 1e7) for v in ("A1", "A2") for k, b in ((GE, 0), (LE, 1e7))]
        checks += [(0, v, "int", 0, 1) for v in ("A1", "A2")]
        out.append(simple("knapsack", f"integer_row_{number(r)}", cells, ["A1", "A2"], "A3", "min", cons, checks,
                          {"zero": [0, 0]}, "linear",
                          closed("optimal", float(math.ceil(r)), None, "the next whole number above the row's bound"),
                          engines=("grg", "simplex"), fscale=r, subset={"start": ["zero"]} if r < 100 else None))
    return out


def cutting_stock():
    """Rolls of 10,000 mm cut to five widths: each pattern (a column of how many of each width, every
    maximal one) used a whole number of times, the demands met, least rolls."""
    widths, demand, roll = (4500, 3600, 3100, 2600, 2100), (10, 15, 20, 12, 18), 10000
    patterns = []

    def grow(i, left, counts):
        if i == len(widths):
            if counts and all(left < w for w in widths):
                patterns.append(list(counts))
            return
        for k in range(left // widths[i], -1, -1):
            grow(i + 1, left - k * widths[i], counts + [k])

    grow(0, roll, [])
    n = len(patterns)
    var = [f"{column(j + 2)}8" for j in range(n)]
    last = column(n + 1)
    cells = {"A10": f"=SUM(B8:{last}8)"}
    for i, w in enumerate(widths):
        cells[f"A{i + 1}"] = w
        for j, p in enumerate(patterns):
            cells[f"{column(j + 2)}{i + 1}"] = p[i]
        cells[f"{column(n + 3)}{i + 1}"] = f"=SUMPRODUCT(B{i + 1}:{last}{i + 1},$B$8:${last}$8)"
        cells[f"{column(n + 4)}{i + 1}"] = demand[i]
    made = column(n + 3)
    cons = [(f"Model!${made}$1:${made}$5", GE, f"Model!${column(n + 4)}$1:${column(n + 4)}$5"),
            (f"Model!$B$8:${last}$8", GE, "0"), (f"Model!$B$8:${last}$8", INT, "")]
    checks = [(0, f"{made}{i + 1}", GE, demand[i], demand[i]) for i in range(5)]
    checks += [(0, v, GE, 0, 10) for v in var] + [(0, v, "int", 0, 1) for v in var]
    rows = [([p[i] for p in patterns], GE, demand[i]) for i in range(5)]
    return [laid_out("knapsack", "cutting_stock", cells, var, f"Model!$B$8:${last}$8", "A10", "min", [1] * n, rows,
                     [0] * n, [None] * n, list(range(n)), {"zero": [0] * n}, fscale=40.0, extra_cons=cons,
                     checks=checks)]


def assignment():
    """Generalised assignment with side rows: jobs to machines (binary x), each job once, hours within
    capacity, two job pairs never on one machine, job 5 only on certified machines (a row over a
    named range), at most 3 jobs a machine; least cost."""
    out = []
    for jobs, machines, seed in ((10, 5, 1), (8, 4, 2), (12, 6, 3)):
        rnd = random.Random(seed)
        cost = [[rnd.randint(10, 40) for _ in range(machines)] for _ in range(jobs)]
        hours = [[rnd.randint(5, 25) for _ in range(machines)] for _ in range(jobs)]
        cert = [1 if k % 2 == 0 else 0 for k in range(machines)]
        cap = math.ceil(sum(min(h) for h in hours) / machines * 1.6)
        mc = [column(2 + k) for k in range(machines)]
        var = [f"{mc[k]}{2 + j}" for j in range(jobs) for k in range(machines)]
        last_row = 1 + jobs
        cells = {}
        costc = [column(2 + machines + 1 + k) for k in range(machines)]
        hourc = [column(2 + 2 * machines + 2 + k) for k in range(machines)]
        for j in range(jobs):
            for k in range(machines):
                cells[f"{costc[k]}{2 + j}"] = cost[j][k]
                cells[f"{hourc[k]}{2 + j}"] = hours[j][k]
            cells[f"A{2 + j}"] = f"=SUM({mc[0]}{2 + j}:{mc[-1]}{2 + j})"
        for k in range(machines):
            cells[f"{mc[k]}{jobs + 3}"] = f"=SUMPRODUCT({mc[k]}2:{mc[k]}{last_row},{hourc[k]}2:{hourc[k]}{last_row})"
            cells[f"{mc[k]}{jobs + 4}"] = f"=SUM({mc[k]}2:{mc[k]}{last_row})"
            cells[f"{mc[k]}{jobs + 5}"] = f"={mc[k]}2+{mc[k]}3"
            cells[f"{mc[k]}{jobs + 6}"] = f"={mc[k]}4+{mc[k]}5"
            cells[f"{mc[k]}{jobs + 8}"] = cert[k]
        cells[f"A{jobs + 7}"] = f"=SUMPRODUCT({mc[0]}6:{mc[-1]}6,1-Cert)"
        block = f"{mc[0]}2:{mc[-1]}{last_row}"
        cells[f"A{jobs + 10}"] = f"=SUMPRODUCT({block},{costc[0]}2:{costc[-1]}{last_row})"
        names = [("Cert", f"Model!${mc[0]}${jobs + 8}:${mc[-1]}${jobs + 8}")]
        ab = lambda a, b: f"Model!${a[0]}${a[1:]}:${b[0]}${b[1:]}"  # noqa: E731
        cons = [(f"Model!$A$2:$A${last_row}", EQ, "1"),
                (f"Model!${mc[0]}${jobs + 3}:${mc[-1]}${jobs + 3}", LE, number(cap)),
                (f"Model!${mc[0]}${jobs + 4}:${mc[-1]}${jobs + 4}", LE, "3"),
                (f"Model!${mc[0]}${jobs + 5}:${mc[-1]}${jobs + 6}", LE, "1"),
                (f"Model!$A${jobs + 7}", LE, "0"),
                (f"Model!${mc[0]}$2:${mc[-1]}${last_row}", BIN, "")]
        del ab
        checks = [(0, f"A{2 + j}", EQ, 1, 1) for j in range(jobs)]
        checks += [(0, f"{mc[k]}{jobs + 3}", LE, cap, cap) for k in range(machines)]
        checks += [(0, f"{mc[k]}{jobs + r}", LE, b, b) for k in range(machines) for r, b in ((4, 3), (5, 1), (6, 1))]
        checks += [(0, f"A{jobs + 7}", LE, 0, 1)] + [(0, v, "int", 0, 1) for v in var]
        checks += [(0, v, GE, 0, 1) for v in var] + [(0, v, LE, 1, 1) for v in var]
        nv = jobs * machines
        idx = lambda j, k: j * machines + k  # noqa: E731
        rows = []
        for j in range(jobs):
            rows.append(([1 if i // machines == j else 0 for i in range(nv)], EQ, 1))
        for k in range(machines):
            a = [0] * nv
            for j in range(jobs):
                a[idx(j, k)] = hours[j][k]
            rows.append((a, LE, cap))
            rows.append(([1 if i % machines == k else 0 for i in range(nv)], LE, 3))
            for p, q in ((0, 1), (2, 3)):
                a = [0] * nv
                a[idx(p, k)] = a[idx(q, k)] = 1
                rows.append((a, LE, 1))
        a = [0] * nv
        for k in range(machines):
            a[idx(4, k)] = 1 - cert[k]
        rows.append((a, LE, 0))
        c = [cost[j][k] for j in range(jobs) for k in range(machines)]
        m = laid_out("assignment", f"gap_{jobs}x{machines}", cells, var, f"Model!${mc[0]}$2:${mc[-1]}${last_row}",
                     f"A{jobs + 10}", "min", c, rows, [0] * nv, [1] * nv, list(range(nv)), {"zero": [0] * nv},
                     fscale=float(sum(min(r) for r in cost)), extra_cons=cons, checks=checks,
                     subset={"start": ["zero"]} if jobs == 8 else None)
        m["workbook_names"] = names
        out.append(m)
    return out


def lot_sizing():
    """The lot-sizing plan of the GRG units road test (three products over eight weeks, binary setups),
    with demand, capacity and setup hours times f and holding cost divided by f: the cost stays."""
    out = []
    for f in (1e-3, 1.0, 1e3, 1e6):
        cells = {}
        for p, (hrs, setup_hours, setup_cost, holding) in enumerate(PRODUCTS):
            cells[f"A{5 + p}"], cells[f"A{10 + p}"], cells[f"B{10 + p}"], cells[f"B{15 + p}"] = (
                hrs, setup_hours * f, setup_cost, holding / f)
            for w, week in enumerate(WEEKS):
                cells[f"{week}{1 + p}"] = DEMAND[p][w] * f
                before = f"{WEEKS[w - 1]}{15 + p}+" if w else ""
                cells[f"{week}{15 + p}"] = f"={before}{week}{5 + p}-{week}{1 + p}"
                cells[f"{week}{20 + p}"] = f"=SUM({week}{1 + p}:$J{1 + p})*{week}{10 + p}"
                cells[f"{week}{30 + p}"] = f"={week}{20 + p}-{week}{5 + p}"  # for the judge only
            cells[f"K{10 + p}"] = f"=B{10 + p}*SUM(C{10 + p}:J{10 + p})"
            cells[f"K{15 + p}"] = f"=B{15 + p}*SUM(C{15 + p}:J{15 + p})"
        for w, week in enumerate(WEEKS):
            cells[f"{week}25"] = (f"=SUMPRODUCT($A$5:$A$7,{week}5:{week}7)"
                                  f"+SUMPRODUCT($A$10:$A$12,{week}10:{week}12)")
            cells[f"{week}26"] = CAPACITY[w] * f
        cells["L1"] = "=SUM(K10:K12)+SUM(K15:K17)"
        make = [f"{week}{5 + p}" for p in range(3) for week in WEEKS]
        setup = [f"{week}{10 + p}" for p in range(3) for week in WEEKS]
        cons = [("Model!$C$5:$J$7", GE, "0"), ("Model!$C$15:$J$17", GE, "0"), ("Model!$C$20:$J$22", GE, "Model!$C$5:$J$7"),
                ("Model!$C$25:$J$25", LE, "Model!$C$26:$J$26"), ("Model!$C$10:$J$12", BIN, "")]
        checks = [(0, f"{week}{15 + p}", GE, 0, sum(DEMAND[p]) * f) for p in range(3) for week in WEEKS]
        checks += [(0, f"{week}{30 + p}", GE, 0, sum(DEMAND[p]) * f) for p in range(3) for week in WEEKS]
        checks += [(0, f"{week}25", LE, CAPACITY[w] * f, CAPACITY[w] * f) for w, week in enumerate(WEEKS)]
        checks += [(0, v, "int", 0, 1) for v in setup] + [(0, v, GE, 0, 100 * f) for v in make]
        # The reference in units of f = 1: make[p][w] (24), then setup[p][w] (24).
        nv = 48
        rows = []
        const = 0.0
        c = [0.0] * nv
        for p, (hrs, setup_hours, setup_cost, holding) in enumerate(PRODUCTS):
            for w in range(8):
                c[24 + 8 * p + w] = setup_cost
                # stock at w = sum of make up to w - demand up to w, >= 0; its holding cost.
                a = [0.0] * nv
                for t in range(w + 1):
                    a[8 * p + t] = 1
                    c[8 * p + t] += holding
                dsum = sum(DEMAND[p][:w + 1])
                const -= holding * dsum
                rows.append((a, GE, dsum))
                a = [0.0] * nv
                a[24 + 8 * p + w] = sum(DEMAND[p][w:])
                a[8 * p + w] = -1
                rows.append((a, GE, 0))
        for w in range(8):
            a = [0.0] * nv
            for p, (hrs, setup_hours, _, _) in enumerate(PRODUCTS):
                a[8 * p + w] = hrs
                a[24 + 8 * p + w] = setup_hours
            rows.append((a, LE, CAPACITY[w]))
        out.append(laid_out("lotsizing", f"plan_x{tag(f)}", cells, make + setup, "Model!$C$5:$J$7,Model!$C$10:$J$12",
                            "L1", "min", c, rows, [0] * nv, [None] * 24 + [1] * 24, list(range(24, 48)),
                            {"zero": [0] * nv}, const=const, var_factor=[f] * 24 + [1.0] * 24, fscale=5000.0,
                            extra_cons=cons, checks=checks,
                            subset={"start": ["zero"], "scaling": [1], "road": ["recalc"]} if f == 1e3 else None))
    return out


# ---- power and log models ----

# Free energies (c) of H, H2, H2O, N, N2, NH, NO, O, O2, OH, their atoms of H, N, O (rows) and the
# atoms available.
GIBBS_C = (-6.089, -17.164, -34.054, -5.914, -24.721, -14.986, -24.1, -10.708, -26.662, -22.179)
GIBBS_A = ((1, 2, 2, 0, 0, 1, 0, 0, 0, 1), (0, 0, 0, 1, 2, 1, 1, 0, 0, 0), (0, 0, 1, 0, 0, 0, 1, 1, 2, 1))
GIBBS_B = (2, 1, 1)


def power_log():
    out = []
    # Advertising: sales = 24 B3^0.62, maximise (p sales - B3) / 1000; B3* = (0.62 24 p)^(1/0.38).
    for p in (0.04, 1.0, 40.0, 400.0):
        x = (0.62 * 24 * p) ** (1 / 0.38)
        f = (p * 24 * x ** 0.62 - x) / 1000
        cells = {"B4": 24, "B5": 0.62, "B6": "=B4*B3^B5", "B7": f"=({number(p)}*B6-B3)/1000"}
        starts = {"given": [1e6]} if p == 40.0 else {}
        starts.update({"scale": [x / 3], "far": [x * 1e3]})
        out.append(simple("powerlog", f"advertising_p{number(p)}", cells, ["B3"], "B7", "max",
                          [("Model!$B$3", GE, "0")], [(0, "B3", GE, 0, x)], starts, "smooth",
                          closed("optimal", f, [x], "0.62 x 24 p B3^-0.38 = 1"), fscale=abs(f),
                          subset={"start": ["given"]} if p == 40.0 else None))
    # B3^0.62 - 0.001 B3 from large starts: 0.62 B3^-0.38 = 0.001.
    x = 620 ** (1 / 0.38)
    out.append(simple("powerlog", "power_large_start", {"B4": "=B3^0.62-0.001*B3"}, ["B3"], "B4", "max",
                      [("Model!$B$3", GE, "0")], [(0, "B3", GE, 0, x)], {"given": [1e9], "near": [4.6e8], "inside": [4.5e8]},
                      "smooth", closed("optimal", x ** 0.62 - 0.001 * x, [x], "0.62 B3^-0.38 = 0.001"),
                      engines=("grg", "simplex"), fscale=x ** 0.62, subset={"start": ["given"]}))
    # SUMIF over the variables: 30 at B1:B3 = 10.
    cells = {"A5": '=SUMIF(B1:B3,">0")'}
    out.append(model("powerlog", "sumif_variables", sheets=[("Model", cells)], variables=[(0, "B1"), (0, "B2"), (0, "B3")],
                     adj="Model!$B$1:$B$3", objective=(0, "A5"), sense="max",
                     constraints=[("Model!$B$1:$B$3", LE, "10")], checks=[(0, f"B{i}", LE, 10, 10) for i in (1, 2, 3)],
                     starts={"given": [1, 2, 3]}, klass="nonsmooth", engines=["grg"],
                     reference=closed("optimal", 30.0, [10, 10, 10], "every cell at its bound, all positive"),
                     fscale=30.0, subset={"start": ["given"]}))
    # A gas-phase equilibrium: least Gibbs energy sum x (c + LN(x / total)) of ten species of H, N and O
    # under the element balances, several species near 1E-8 at the optimum; moles times m.
    for m in (1e-3, 1.0, 1e3, 1e6):
        cells = {"A5": "=SUM(B1:K1)", "A4": "=SUM(B3:K3)"}
        for j, col in enumerate("BCDEFGHIJK"):
            cells[f"{col}2"] = GIBBS_C[j]
            cells[f"{col}3"] = f"={col}1*({col}2+LN({col}1/$A$5))"
            for e in range(3):
                cells[f"{col}{6 + e}"] = GIBBS_A[e][j]
        cons = [("Model!$A$6:$A$8", EQ, "Model!$L$6:$L$8"), ("Model!$B$1:$K$1", GE, number(1e-12 * m))]
        for e in range(3):
            cells[f"A{6 + e}"] = f"=SUMPRODUCT($B$1:$K$1,B{6 + e}:K{6 + e})"
            cells[f"L{6 + e}"] = GIBBS_B[e] * m
        var = [f"{col}1" for col in "BCDEFGHIJK"]
        checks = [(0, f"A{6 + e}", EQ, GIBBS_B[e] * m, m) for e in range(3)] + [(0, v, GE, 1e-12 * m, m) for v in var]
        out.append(simple("powerlog", f"gibbs_x{tag(m)}", cells, var, "A4", "min", cons, checks,
                          {"given": [0.1 * m] * 10, "far": [100 * m] * 10}, "smooth",
                          {"kind": "gibbs", "mag": m}, fscale=50 * m,
                          subset={"start": ["given"]} if m in (1.0, 1e3) else None))
    # LN(B3) - B3/c, largest at B3 = c: LN(c) - 1.
    for c in (1e-3, 1.0, 1e3, 22304843.6, 1e10):
        cells = {"B4": f"=LN(B3)-B3/{number(c)}"}
        starts = {"given": [1e6]} if c == 22304843.6 else {}
        starts.update({"scale": [c / 10], "far": [c * 1e3]})
        f = math.log(c) - 1
        out.append(simple("powerlog", f"log_c{tag(c) if c != 22304843.6 else '22304843.6'}", cells, ["B3"], "B4", "max",
                          [("Model!$B$3", GE, number(c * 1e-9))], [(0, "B3", GE, c * 1e-9, c)], starts, "smooth",
                          closed("optimal", f, [c], "1/B3 = 1/c"), fscale=max(1.0, abs(f)),
                          subset={"start": ["given"]} if c == 22304843.6 else None))
    # Cobb-Douglas profit p A^0.3 B^0.5 - w A - r B.
    for p, w, r in ((100.0, 2.0, 3.0), (1e4, 1.0, 1.0), (2.0, 0.05, 0.02)):
        a, b = 0.3, 0.5
        A = (w / (p * a * (b * w / (a * r)) ** b)) ** (1 / (a + b - 1))
        B = b * w / (a * r) * A
        f = (1 - a - b) * p * A ** a * B ** b
        cells = {"B3": f"={number(p)}*B1^0.3*B2^0.5-{number(w)}*B1-{number(r)}*B2"}
        out.append(simple("powerlog", f"cobb_douglas_p{number(p)}", cells, ["B1", "B2"], "B3", "max",
                          [("Model!$B$1:$B$2", GE, "0")], [(0, "B1", GE, 0, A), (0, "B2", GE, 0, B)],
                          {"scale": [A / 2, B / 2], "far": [A * 1e3, B * 1e3]}, "smooth",
                          closed("optimal", f, [A, B], "first-order conditions: w A = 0.3 p Y, r B = 0.5 p Y"),
                          fscale=f, subset={"start": ["far"]} if p == 100.0 else None))
    return out


# ---- least-squares fits ----

def fits():
    out = []
    for a, k, horizon in ((100.0, 2e-6, 1e6), (100.0, 0.5, 10.0), (1e6, 2e-3, 2e3), (1e-3, 1.0, 5.0)):
        cells = {}
        ys = []
        for i in range(11):
            t = horizon * i / 10
            y = a * math.exp(-k * t)
            ys.append(y)
            cells[f"D{i + 1}"], cells[f"E{i + 1}"] = t, y
            cells[f"F{i + 1}"] = f"=$B$1*EXP(-$B$2*D{i + 1})"
            cells[f"G{i + 1}"] = f"=(E{i + 1}-F{i + 1})^2"
        cells["B4"] = "=SUM(G1:G11)"
        size = sum(y * y for y in ys)
        out.append(simple("fits", f"decay_rate{tag(k)}", cells, ["B1", "B2"], "B4", "min", [], [],
                          {"zero": [0, 0], "scale": [a / 2, k / 2], "far": [a * 1e3, k * 1e3]}, "smooth",
                          closed("optimal", 0.0, [a, k], "the data lie on a decay: residuals vanish at its a and k"),
                          fscale=1e-4 * size, subset={"start": ["zero"]} if k in (2e-6, 0.5) else None))
    # A straight line through scattered points: least squares by the normal equations.
    noise = (0.3, -0.2, 0.1, -0.4, 0.25, -0.05, 0.15, -0.3, 0.2, -0.1)
    for s in (1e-3, 1.0, 1e6):
        xs = [s * (i + 1) for i in range(10)]
        ys = [2 * s + 0.5 * x + s * e for x, e in zip(xs, noise)]
        n, sx, sy = len(xs), sum(xs), sum(ys)
        sxx, sxy = sum(x * x for x in xs), sum(x * y for x, y in zip(xs, ys))
        b1 = (n * sxy - sx * sy) / (n * sxx - sx * sx)
        b0 = (sy - b1 * sx) / n
        f = sum((y - b0 - b1 * x) ** 2 for x, y in zip(xs, ys))
        cells = {"B4": "=SUMPRODUCT((E1:E10-$B$1-$B$2*D1:D10)^2)"}
        for i, (x, y) in enumerate(zip(xs, ys)):
            cells[f"D{i + 1}"], cells[f"E{i + 1}"] = x, y
        out.append(simple("fits", f"line_x{tag(s)}", cells, ["B1", "B2"], "B4", "min", [], [],
                          {"zero": [0, 0], "far": [1e3 * s, 1e3]}, "convex-qp",
                          closed("optimal", f, [b0, b1], "normal equations"), engines=("grg", "simplex"),
                          fscale=f, subset={"start": ["zero"]} if s == 1.0 else None))
    return out


# ---- non-smooth models ----

def nonsmooth():
    two = ["A1", "A2"]
    cases = [
        ("min_row", {"A3": "=MIN(A1,A2)", "A4": "=A1+2*A2"}, two, "max", [("Model!$A$4", LE, "12")],
         [(0, "A4", LE, 12, 12)], (0, 10), 4.0, [4, 4], "the kink A1 = A2 on the row: 3 A = 12"),
        ("floor", {"A3": "=FLOOR(A1,2)-0.5*A1"}, ["A1"], "max", [], [], (0, 10), 5.0, [10], "at 10: 10 - 5"),
        ("min_range", {"A3": "=MIN(A1:A2)-0.3*A1-0.5*A2"}, two, "max", [], [], (0, 10), 2.0, [10, 10],
         "on A1 = A2 = t it is 0.2 t; off it less"),
        ("if_even", {"A3": "=IF(ISEVEN(A1),10,0)+A1"}, ["A1"], "max", [], [], (0, 10), 20.0, [10], "at 10, even"),
        ("abs_row", {"A3": "=ABS(A1-3)+ABS(A2-7)", "A4": "=A1+A2"}, two, "min", [("Model!$A$4", EQ, "5")],
         [(0, "A4", EQ, 5, 5)], (0, 10), 5.0, None, "|A1-3|+|A2-7| >= 10 - (A1+A2) = 5, met at (0, 5)"),
        ("max_three", {"A3": "=MAX(A1,A2,10-A1-A2)"}, two, "min", [], [], (0, 10), 10 / 3, [10 / 3, 10 / 3],
         "all three equal"),
        ("lookup", {"A3": "=INDEX($D$1:$D$5,A1)-0.1*A1", "D1": 3, "D2": 9, "D3": 4, "D4": 7, "D5": 2}, ["A1"], "max",
         [], [], (1, 5), 8.8, [2], "INDEX truncates: 9 - 0.2 at A1 = 2"),
    ]
    cases += [
        ("countif_concat", {"A3": '=COUNTIF($D$1:$D$3,"<"&A1)*10-A2', "D1": 2, "D2": 5, "D3": 8}, two, "max", [], [],
         (0, 10), 30.0, None, "A1 above 8 counts all three; A2 at 0"),
        ("if_concat", {"A3": '=IF(A1&""="7",100,0)+A1-A2'}, two, "max", [], [], (0, 10), 107.0, [7, 0],
         "A1 exactly 7, A2 at 0"),
    ]
    out = []
    for name, cells, var, sense, cons, checks, (lo, hi), f, point, how in cases:
        bc, bchecks = box(var, lo, hi, hi)
        start = {"zero": [lo] * len(var), "given": [lo + 1] * len(var)}
        out.append(simple("nonsmooth", name, cells, var, "A3", sense, cons + bc, checks + bchecks, start, "nonsmooth",
                          closed("optimal", f, point, how), engines=("grg", "simplex", "evolutionary"),
                          fscale=max(1.0, abs(f)), options={"solver_rsd": "1", "solver_mni": "2"},
                          # The evolutionary engine ends these by time (MaxTimeNoImp): not in the subset.
                          subset={"start": ["given"], "engine": ["grg", "simplex"]}))
    # The evolutionary engine with an equality: min (A1-3)^2 + (A2-7)^2, A1 + A2 = 5, on [0, 10]^2.
    cells = {"A3": "=(A1-3)^2+(A2-7)^2", "A4": "=A1+A2"}
    bc, bchecks = box(two, 0, 10, 10)
    for seed in (1, 2, 3):
        out.append(simple("nonsmooth", f"equality_seed{seed}", cells, two, "A3", "min",
                          [("Model!$A$4", EQ, "5")] + bc, [(0, "A4", EQ, 5, 5)] + bchecks, {"zero": [0, 0]},
                          "convex-qp", closed("optimal", 12.5, [0.5, 4.5], "projection of (3, 7) on A1 + A2 = 5"),
                          engines=("evolutionary",), fscale=12.5,
                          options={"solver_rsd": str(seed), "solver_mni": "3"}, subset={"start": ["zero"]}))
    return out


def more_families():
    return {"qp": qp, "hs": hs, "portfolio": portfolio, "knapsack": lambda: knapsack() + integer_row() + cutting_stock(),
            "assignment": assignment,
            "lotsizing": lot_sizing, "powerlog": power_log, "fits": fits, "nonsmooth": nonsmooth}
