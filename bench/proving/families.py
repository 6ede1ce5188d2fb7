"""The proving ground's model families: each function yields models (see model.py) written as users
write them, with how their reference is computed. Nothing here needs scipy: references are computed
by make_references.py and read from references.json.

Magnitudes: a family "at magnitude m" multiplies every quantity of its model (variables, bounds,
right sides, objective) by m, so its optimum is m times the model's, at m times its point.
"""
import math

from model import BIN, EQ, GE, INT, LE, absolute, column, model, number, qualify, tag

MAGNITUDES = (1e-10, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e11)


def coef(a):
    """A coefficient as a user types it in a formula."""
    return number(a)


def linear_terms(coeffs, cells):
    text = ""
    for a, cell in zip(coeffs, cells):
        if a == 0:
            continue
        t = coef(abs(a))
        term = cell if t == "1" else f"{t}*{cell}"
        text += ("-" if a < 0 else ("+" if text else "")) + term
    return text or "0"


# ---- linear models in three layouts ----

def linear(family, name, c, rows, lo, hi, sense, *, mag=1.0, style="sumproduct", integer=(), binary=(),
           starts=None, xscale=1.0, engines=("grg", "simplex"), options=None, axes=None, subset=None,
           klass="linear", note=""):
    """A linear (or integer) model: maximise or minimise c.x subject to rows [(coefficients, relation
    code, right side)] and lo <= x <= hi (None: no bound), every quantity times `mag`.
    Layouts: "cells" (each formula with its coefficients typed in), "sumproduct" (a row of
    coefficients beside the variables' row, with user names), "column" (variables in a column,
    SUMPRODUCT over whole columns)."""
    n = len(c)
    cells = {}
    names = []
    if style == "column":
        var = [f"B{j + 1}" for j in range(n)]
        for j in range(n):
            cells[f"A{j + 1}"] = c[j]
        for i, (a, rel, b) in enumerate(rows):
            col = column(4 + i)
            for j in range(n):
                if a[j]:
                    cells[f"{col}{j + 1}"] = a[j]
            cells[f"Z{i + 1}"] = f"=SUMPRODUCT($B:$B,{col}:{col})"
            cells[f"AA{i + 1}"] = b * mag
        cells["Y1"] = "=SUMPRODUCT(A:A,B:B)"
        objective, lhs, rhs = "Y1", [f"Z{i + 1}" for i in range(len(rows))], [f"AA{i + 1}" for i in range(len(rows))]
        adj = f"$B$1:$B${n}"
    else:
        var = [f"{column(j + 2)}2" for j in range(n)]
        last = column(n + 1)
        lhs, rhs = [], []
        if style == "sumproduct":
            names = [("Qty", f"Model!$B$2:${last}$2"), ("UnitValue", f"Model!$B$1:${last}$1")]
            for j in range(n):
                cells[f"{column(j + 2)}1"] = c[j]
            cells["A4"] = "=SUMPRODUCT(UnitValue,Qty)"
        else:
            cells["A4"] = "=" + linear_terms(c, var)
        for i, (a, rel, b) in enumerate(rows):
            r = 6 + i
            if style == "sumproduct":
                for j in range(n):
                    cells[f"{column(j + 2)}{r}"] = a[j]
                cells[f"A{r}"] = f"=SUMPRODUCT(Qty,B{r}:{last}{r})"
            else:
                cells[f"A{r}"] = "=" + linear_terms(a, var)
            cells[f"{column(n + 3)}{r}"] = b * mag
            lhs.append(f"A{r}")
            rhs.append(f"{column(n + 3)}{r}")
        objective = "A4"
        adj = f"$B$2:${last}$2"
    constraints, checks = [], []
    for i, (a, rel, b) in enumerate(rows):
        constraints.append((qualify("Model", absolute(lhs[i])), rel, qualify("Model", absolute(rhs[i]))))
        size = mag * max(abs(b), sum(abs(v) for v in a) * xscale)
        checks.append((0, lhs[i], rel, b * mag, size))
    for j in range(n):
        for bound, rel in ((lo[j], GE), (hi[j], LE)):
            if bound is not None:
                constraints.append((qualify("Model", absolute(var[j])), rel, number(bound * mag)))
                checks.append((0, var[j], rel, bound * mag, mag * max(abs(bound), xscale)))
    for group, rel in ((integer, INT), (binary, BIN)):
        for j in group:
            constraints.append((qualify("Model", absolute(var[j])), rel, ""))
            checks.append((0, var[j], "int", 0.0, 1.0))
            if rel == BIN:
                checks.append((0, var[j], GE, 0.0, 1.0))
                checks.append((0, var[j], LE, 1.0, 1.0))
    starts = starts or {"zero": [0.0] * n, "scale": [xscale] * n, "far": [1e3 * xscale] * n}
    starts = {k: [v * mag for v in s] for k, s in starts.items()}
    return model(family, name, sheets=[("Model", cells)], workbook_names=names,
                 variables=[(0, v) for v in var], adj=qualify("Model", adj), objective=(0, objective), sense=sense,
                 constraints=constraints, checks=checks, starts=starts, klass=klass, engines=list(engines),
                 options=options, axes=axes, subset=subset, note=note,
                 fscale=mag * sum(abs(v) for v in c) * xscale,
                 reference={"kind": "lp", "c": c, "rows": rows, "lo": lo, "hi": hi, "sense": sense,
                            "integer": sorted(set(integer) | set(binary)), "binary": list(binary), "mag": mag})


# ---- the families ----

def lp3_subset(style, mag):
    if style == "sumproduct" and mag in (1e-10, 1e6):
        # ×1E6 from (1E10, 1E10, 0) with scaling at precision 1E-6: a degenerate vertex; ×1E-10 at 1E-6.
        return {"start": ["given", "zero"], "scaling": [0, 1], "precision": [1e-8, 1e-6]}
    if mag in (1.0, 1e11) and style in ("sumproduct", "column"):
        return {"start": ["given"]}
    return None


LP3 = dict(c=[3, 7, -6], rows=[([0.3, 0.26, -0.57], GE, 0), ([-0.02, -0.025, 0.19], GE, 0)],
           lo=[0, 0, 0], hi=[80000, 60000, 30000])


def lp():
    """Small LPs: the three-variable LP at every magnitude and in three layouts, a cover, a blend with
    an equality, a transport."""
    lp3_starts = {"zero": [0, 0, 0], "given": [1e4, 1e4, 0], "far": [1e7, 1e7, 0]}
    for mag in MAGNITUDES + (1e5, 3e6):
        for style in ("cells", "sumproduct", "column"):
            if style != "sumproduct" and mag not in (1e-10, 1.0, 1e6, 1e11):
                continue
            yield linear("lp", f"lp3_{style}_x{tag(mag)}", sense="max", mag=mag, style=style, starts=lp3_starts,
                         xscale=1e4, subset=lp3_subset(style, mag), **LP3)
    cover = dict(c=[2, 3, 4], rows=[([1, 1, 0], GE, 4), ([0, 1, 1], GE, 5), ([1, 0, 1], GE, 3)],
                 lo=[0, 0, 0], hi=[None] * 3)
    blend = dict(c=[0.5, 0.8, 0.3], rows=[([1, 1, 1], EQ, 100), ([0.2, 0.5, 0.1], GE, 25), ([0.6, 0.3, 0.1], LE, 40)],
                 lo=[0, 0, 0], hi=[None] * 3)
    supply, demand = (300, 500), (200, 250, 350)
    cost = ((4, 6, 9), (5, 3, 8))
    trows = [([1 if k // 3 == i else 0 for k in range(6)], LE, supply[i]) for i in range(2)]
    trows += [([1 if k % 3 == j else 0 for k in range(6)], EQ, demand[j]) for j in range(3)]
    transport = dict(c=[cost[k // 3][k % 3] for k in range(6)], rows=trows, lo=[0] * 6, hi=[None] * 6)
    for mag in (1e-6, 1.0, 1e3, 1e9):
        for base, data, xs in (("cover", cover, 1.0), ("blend", blend, 30.0), ("transport", transport, 100.0)):
            for style in ("cells", "sumproduct", "column"):
                if style != "sumproduct" and mag != 1.0:
                    continue
                yield linear("lp", f"{base}_{style}_x{tag(mag)}", sense="min", mag=mag, style=style, xscale=xs,
                             subset={"start": ["zero"]} if style == "column" or mag == 1e9 else None, **data)


def tiny():
    """Costs far below the precision beside quantities far above it: min k (c1 A1 + c2 A2) with
    A1 + A2 >= s, from (s, s): the cheaper variable takes all, k s min(c1, c2)."""
    for k, s, cs in ((1e-9, 1e6, (1, 2)), (1e-6, 1e6, (1, 2)), (1e-12, 1e9, (1, 2)), (1.0, 5e-9, (2, 3)),
                     (1.0, 1e-6, (2, 3)), (1e3, 1e-10, (2, 3)), (1e-9, 1.0, (1, 2)), (1.0, 1.0, (2, 3))):
        terms = linear_terms(cs, ["A1", "A2"])
        cells = {"A3": f"={terms}" if k == 1 else f"={number(k)}*({terms})", "A4": "=A1+A2"}
        f = k * s * min(cs)
        yield model("tiny", f"cost{tag(k)}_size{tag(s)}", sheets=[("Model", cells)],
                    variables=[(0, "A1"), (0, "A2")], adj="Model!$A$1:$A$2", objective=(0, "A3"), sense="min",
                    constraints=[("Model!$A$4", GE, number(s)), ("Model!$A$1:$A$2", GE, "0")],
                    checks=[(0, "A4", GE, s, s), (0, "A1", GE, 0, s), (0, "A2", GE, 0, s)],
                    starts={"zero": [0, 0], "given": [s, s], "far": [1e3 * s, 1e3 * s]}, klass="linear",
                    engines=["grg", "simplex"], fscale=f,
                    reference={"kind": "closed", "status": "optimal", "objective": f,
                               "point": [s, 0] if cs[0] < cs[1] else None,
                               "how": f"the cheaper variable carries the whole row: {k} x {s} x {min(cs)}"},
                    subset={"start": ["given"], "scaling": [0, 1]} if (k, s) in ((1e-9, 1e6), (1.0, 5e-9), (1e3, 1e-10))
                    else None)


def bigm():
    """A big-M penalty beside a unit cost: min M A2 - u A1, 0 <= A1 <= U, 0 <= A2 <= 1, from (0, 0):
    A2 stays at 0 and A1 goes to U, -u U."""
    for big, u, upper in ((1e7, 5, 1e5), (1e9, 1, 1e3), (1e5, 1, 1e3), (1e3, 2, 1e2), (1e9, 1e-3, 1e6),
                          (1e11, 1, 1e5)):
        cells = {"A3": f"={number(big)}*A2-{number(u)}*A1"}
        f = -u * upper
        yield model("bigm", f"m{tag(big)}_u{number(u)}_x{tag(upper)}", sheets=[("Model", cells)],
                    variables=[(0, "A1"), (0, "A2")], adj="Model!$A$1:$A$2", objective=(0, "A3"), sense="min",
                    constraints=[("Model!$A$1:$A$2", GE, "0"), ("Model!$A$1", LE, number(upper)),
                                 ("Model!$A$2", LE, "1")],
                    checks=[(0, "A1", GE, 0, upper), (0, "A2", GE, 0, 1), (0, "A1", LE, upper, upper),
                            (0, "A2", LE, 1, 1)],
                    starts={"zero": [0, 0], "scale": [upper / 2, 0.5], "far": [upper, 1]}, klass="linear",
                    engines=["grg", "simplex"], fscale=abs(f),
                    reference={"kind": "closed", "status": "optimal", "objective": f, "point": [upper, 0],
                               "how": "A1 at its upper bound, A2 at 0: -u U"},
                    subset={"start": ["zero"], "precision": [1e-6]} if (big, u) == (1e7, 5) else
                    {"start": ["zero"]} if big in (1e9, 1e11) else None)


def unbounded():
    """Objectives without bound, and models without a feasible point, at large magnitudes."""
    two = [(0, "A1"), (0, "A2")]
    cases = [
        # (name, cells, sense, constraints, checks, start, klass)
        ("tiny_rate", {"A3": "=A1-1E-25*A2"}, "max",
         [("Model!$A$1:$A$2", GE, "0"), ("Model!$A$2", LE, "1")], {"given": [0, 0.5], "zero": [0, 0]}, "linear"),
        ("crawl_between_bounds", {"A3": "=A1-(A2-0.5)^2"}, "max",
         [("Model!$A$1:$A$2", GE, "0"), ("Model!$A$2", LE, "1")], {"given": [0, 0.6], "zero": [0, 0]}, "smooth"),
    ]
    for mag in (1.0, 1e6, 1e9, 1e11):
        cases.append((f"ray_x{tag(mag)}", {"A3": "=A1+2*A2", "A4": "=A1-A2"}, "max",
                      [("Model!$A$4", LE, number(mag)), ("Model!$A$1:$A$2", GE, "0")],
                      {"zero": [0, 0], "given": [mag, mag], "far": [1e3 * mag, 1e3 * mag]}, "linear"))
        cases.append((f"free_min_x{tag(mag)}", {"A3": "=A1-3*A2", "A4": "=A1+A2"}, "min",
                      [("Model!$A$4", GE, number(mag))],
                      {"zero": [0, 0], "given": [mag, mag], "far": [1e3 * mag, 1e3 * mag]}, "linear"))
    for name, cells, sense, constraints, starts, klass in cases:
        yield model("unbounded", name, sheets=[("Model", cells)], variables=two, adj="Model!$A$1:$A$2",
                    objective=(0, "A3"), sense=sense, constraints=constraints, checks=[], starts=starts,
                    klass=klass, engines=["grg", "simplex"], fscale=1.0,
                    reference={"kind": "closed", "status": "unbounded",
                               "how": "a ray along which every constraint holds and the objective grows without end"},
                    subset={"start": [next(iter(starts))]} if "_x1e6" not in name else None)
    for mag in (1e-6, 1.0, 1e6, 1e11):
        cells = {"A3": "=2*A1+A2", "A4": "=A1+A2", "A5": "=A1-A2"}
        for name, constraints in (
                ("rows", [("Model!$A$4", GE, number(2 * mag)), ("Model!$A$4", LE, number(mag)),
                          ("Model!$A$1:$A$2", GE, "0")]),
                ("equality", [("Model!$A$4", EQ, number(mag)), ("Model!$A$5", GE, number(2 * mag)),
                              ("Model!$A$1:$A$2", GE, "0")])):
            yield model("infeasible", f"{name}_x{tag(mag)}", sheets=[("Model", cells)], variables=two,
                        adj="Model!$A$1:$A$2", objective=(0, "A3"), sense="max", constraints=constraints, checks=[],
                        starts={"zero": [0, 0], "given": [mag, mag], "far": [1e3 * mag, 1e3 * mag]}, klass="linear",
                        engines=["grg", "simplex"], fscale=1.0,
                        reference={"kind": "closed", "status": "infeasible",
                                   "how": "A1 + A2 >= 2m beside A1 + A2 <= m; or A1 - A2 >= 2m beside A1 + A2 = m "
                                          "with A2 >= 0 (so A1 <= m, A1 - A2 <= m)"},
                        subset={"start": ["zero"]} if mag in (1e-6, 1e11) else None)


def reach():
    """Bounded models a short line search calls unbounded: the optimum lies far along the first
    direction (1E9 from 0), beyond doubling steps sized by the start."""
    one, two = [(0, "A1")], [(0, "A1"), (0, "A2")]
    for s in (1e3, 1e6, 1e9, 1e11):
        yield model("reach", f"sum_row_x{tag(s)}", sheets=[("Model", {"A3": "=A1+A2", "A4": "=A1+A2"})], variables=two,
                    adj="Model!$A$1:$A$2", objective=(0, "A3"), sense="max",
                    constraints=[("Model!$A$4", LE, number(s)), ("Model!$A$1:$A$2", GE, "0")],
                    checks=[(0, "A4", LE, s, s), (0, "A1", GE, 0, s), (0, "A2", GE, 0, s)],
                    starts={"zero": [0, 0], "far": [1e-3 * s, 1e-3 * s]}, klass="linear", engines=["grg", "simplex"],
                    fscale=s, reference={"kind": "closed", "status": "optimal", "objective": s, "point": None,
                                         "how": "A1 + A2 reaches its row's bound"},
                    subset={"start": ["zero"]} if s == 1e9 else None)
        yield model("reach", f"square_free_x{tag(s)}", sheets=[("Model", {"A3": f"=(A1-{number(s)})^2"})],
                    variables=one, adj="Model!$A$1", objective=(0, "A3"), sense="min", constraints=[], checks=[],
                    starts={"zero": [0], "far": [1e3 * s]}, klass="convex-qp", engines=["grg", "simplex"],
                    fscale=s * s * 1e-6, reference={"kind": "closed", "status": "optimal", "objective": 0.0,
                                                    "point": [s], "how": "a square is least at 0"},
                    subset={"start": ["zero"]} if s in (1e9, 1e11) else None)
        a, b, c = 3 * s / 1e3, 4 * s / 1e3, 5 * s / 1e3
        # Projection of (a, b) on A1 + A2 <= c: each moves (a + b - c) / 2.
        d = (a + b - c) / 2
        yield model("reach", f"circle_row_x{tag(s)}",
                    sheets=[("Model", {"A3": f"=(A1-{number(a)})^2+(A2-{number(b)})^2", "A4": "=A1+A2"})],
                    variables=two, adj="Model!$A$1:$A$2", objective=(0, "A3"), sense="min",
                    constraints=[("Model!$A$4", LE, number(c))], checks=[(0, "A4", LE, c, c)],
                    starts={"zero": [0, 0], "far": [1e3 * a, 1e3 * b]}, klass="convex-qp",
                    engines=["grg", "simplex"], fscale=2 * d * d,
                    reference={"kind": "closed", "status": "optimal", "objective": 2 * d * d,
                               "point": [a - d, b - d], "how": "projection of (a, b) on the row: each moves (a+b-c)/2"},
                    subset={"start": ["zero"], "scaling": [0, 1]} if s == 1e9 else None)


from families_more import more_families  # noqa: E402  (they build on the helpers above)

FAMILIES = {"lp": lp, "tiny": tiny, "bigm": bigm, "unbounded": unbounded, "reach": reach}
FAMILIES.update(more_families())


def all_models():
    for name, family in FAMILIES.items():
        yield from family()
