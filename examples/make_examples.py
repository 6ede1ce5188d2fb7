#!/usr/bin/python3
"""Writes the example workbooks of this folder, each with its optimisation model stored as the
add-in stores it: hidden sheet-level defined names beginning with solver_.

    /usr/bin/python3 examples/make_examples.py [FOLDER]     write the workbooks (default: here)
    /usr/bin/python3 examples/make_examples.py --check      re-derive the optima printed below

Known optima (derived by --check: vertex enumeration with exact fractions for the LPs, all 64
subsets for the knapsack, the optimality conditions solved exactly for the portfolio):

  product-mix.xlsx  maximise profit: Tables 0, Chairs 15, Desks 30; profit 1425.
  blending.xlsx     minimise cost of 100 kg of feed: Corn 50, Soy 25, Oats 25 kg; cost 31.25.
  knapsack.xlsx     maximise value within 15 kg: items A, B, C and D; value 30 (weight 14).
  portfolio.xlsx    minimise variance at 8.85% expected return: weights 0.5, 0.2, 0.3;
                    variance 0.0097.

Relation codes of solver_rel: 1 <=, 2 =, 3 >=, 4 integer, 5 binary. solver_typ: 1 maximise,
2 minimise, 3 value of. solver_eng: 2 simplex LP, 1 GRG nonlinear. solver_neg 1: variables >= 0.
"""
import itertools
import os
import sys
from fractions import Fraction as F

# ---- the models, as data: what the sheets show and what --check derives the optima from ----

PRODUCT_MIX = {
    "products": ["Tables", "Chairs", "Desks"],
    "profit": [20, 25, 35],
    "resources": [("Wood (board feet)", [4, 3, 5], 200), ("Labour (hours)", [2, 2, 3], 120),
                  ("Finishing (hours)", [1, 2, 1], 60)],
}

BLENDING = {
    "ingredients": ["Corn", "Soy", "Oats"],
    "cost": [F(25, 100), F(45, 100), F(30, 100)],            # per kg
    "total": 100,                                            # kg of feed
    "nutrients": [("Protein (kg)", [F(10, 100), F(40, 100), F(20, 100)], 3, 20),     # at least 20 kg
                  ("Fibre (kg)", [F(2, 100), F(6, 100), F(10, 100)], 1, 5)],       # at most 5 kg
}

KNAPSACK = {
    "items": ["A", "B", "C", "D", "E", "F"],
    "weight": [5, 4, 3, 2, 7, 6],
    "value": [10, 9, 7, 4, 12, 9],
    "capacity": 15,
}

PORTFOLIO = {
    "assets": ["Bonds", "Shares", "Property"],
    "mean": [F(65, 1000), F(13, 100), F(10, 100)],
    # Covariance matrix of the yearly returns.
    "cov": [[F(1, 100), F(0), F(0)], [F(0), F(9, 100), F(0)], [F(0), F(0), F(4, 100)]],
    "target": F(885, 10000),
}


# ---- exact checks ----

def solve(a, b):
    """Gaussian elimination over fractions; None when singular."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = next((r for r in range(c, n) if m[r][c] != 0), None)
        if p is None:
            return None
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def lp_vertices(rows, n, sense):
    """Best vertex of {x: rows} where rows are (coefficients, rel, rhs) with rel in <=, =, >=."""
    rows = rows + [([1 if j == i else 0 for j in range(n)], ">=", 0) for i in range(n)]
    best = None
    for combo in itertools.combinations(rows, n):
        x = solve([list(map(F, r[0])) for r in combo], [F(r[2]) for r in combo])
        if x is None:
            continue
        ok = all((sum(F(c) * v for c, v in zip(r[0], x)) - F(r[2])) * {"<=": -1, ">=": 1, "=": 0}[r[1]] >= 0 and
                 (r[1] != "=" or sum(F(c) * v for c, v in zip(r[0], x)) == F(r[2])) for r in rows)
        if ok:
            value = sense(x)
            if best is None or value > best[0]:
                best = (value, x)
    return best


def check():
    pm = PRODUCT_MIX
    best = lp_vertices([(c, "<=", b) for _, c, b in pm["resources"]], 3,
                       lambda x: sum(F(p) * v for p, v in zip(pm["profit"], x)))
    print("product-mix:", [str(v) for v in best[1]], "profit", best[0])

    bl = BLENDING
    rows = [([1, 1, 1], "=", bl["total"])] + [(c, {3: ">=", 1: "<="}[rel], b) for _, c, rel, b in bl["nutrients"]]
    best = lp_vertices(rows, 3, lambda x: -sum(c * v for c, v in zip(bl["cost"], x)))
    print("blending:", [str(v) for v in best[1]], "cost", -best[0])

    ks = KNAPSACK
    best = max((sum(v for v, t in zip(ks["value"], pick) if t), -sum(w for w, t in zip(ks["weight"], pick) if t), pick)
               for pick in itertools.product([0, 1], repeat=len(ks["items"]))
               if sum(w for w, t in zip(ks["weight"], pick) if t) <= ks["capacity"])
    print("knapsack:", [i for i, t in zip(ks["items"], best[2]) if t], "value", best[0], "weight", -best[1])

    pf = PORTFOLIO
    # Stationarity 2 S w = l1 mu + l2 1, with mu.w = target and 1.w = 1 (both binding, w > 0).
    n = len(pf["assets"])
    a = [[2 * pf["cov"][i][j] for j in range(n)] + [-pf["mean"][i], F(-1)] for i in range(n)]
    a.append(pf["mean"] + [F(0), F(0)])
    a.append([F(1)] * n + [F(0), F(0)])
    sol = solve(a, [F(0)] * n + [pf["target"], F(1)])
    w, l1 = sol[:n], sol[n]
    assert all(x >= 0 for x in w) and l1 >= 0, "the return constraint must bind with every weight positive"
    var = sum(w[i] * pf["cov"][i][j] * w[j] for i in range(n) for j in range(n))
    print("portfolio:", [str(x) for x in w], "variance", var, "=", float(var))


# ---- the workbooks ----

def add_model(wb, ws, names):
    """The model as hidden sheet-level names of `ws` (openpyxl 3.0 and 3.1 alike)."""
    from openpyxl.workbook.defined_name import DefinedName
    index = wb.sheetnames.index(ws.title)
    for name, text in names:
        dn = DefinedName(name, localSheetId=index, hidden=True, attr_text=text)
        if hasattr(ws, "defined_names") and isinstance(getattr(ws, "defined_names"), dict):
            ws.defined_names[name] = dn
        else:
            wb.defined_names.append(dn)


def constraints(rows):
    """solver_num and solver_lhs/rel/rhs names of (lhs, relation code, rhs) rows."""
    out = [("solver_num", str(len(rows)))]
    for k, (lhs, rel, rhs) in enumerate(rows, start=1):
        out += [(f"solver_lhs{k}", lhs), (f"solver_rel{k}", str(rel)), (f"solver_rhs{k}", rhs)]
    return out


def product_mix(openpyxl):
    pm = PRODUCT_MIX
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    ws["A1"] = "Product mix: how many of each product to make for the most profit"
    for j, name in enumerate(pm["products"]):
        col = "BCD"[j]
        ws[f"{col}3"] = name
        ws[f"{col}4"] = 10                                       # starting plan
        ws[f"{col}5"] = pm["profit"][j]
    ws["A4"], ws["A5"], ws["E3"], ws["F7"], ws["E7"] = "Quantity", "Profit per unit", "Total", "Available", "Used"
    ws["E5"] = "=SUMPRODUCT($B$4:$D$4,B5:D5)"
    for i, (name, use, avail) in enumerate(pm["resources"]):
        r = 8 + i
        ws[f"A{r}"] = name
        for j in range(3):
            ws[f"{'BCD'[j]}{r}"] = use[j]
        ws[f"E{r}"] = f"=SUMPRODUCT($B$4:$D$4,B{r}:D{r})"
        ws[f"F{r}"] = avail
    ws["E12"], ws["F12"] = "Profit", "=E5"
    add_model(wb, ws, [("solver_opt", "Sheet1!$F$12"), ("solver_typ", "1"), ("solver_adj", "Sheet1!$B$4:$D$4")] +
              constraints([("Sheet1!$E$8:$E$10", 1, "Sheet1!$F$8:$F$10")]) +
              [("solver_eng", "2"), ("solver_neg", "1")])
    return wb


def blending(openpyxl):
    bl = BLENDING
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    ws["A1"] = "Blending: the cheapest 100 kg of feed with enough protein and little fibre"
    ws["A4"], ws["A5"], ws["E3"] = "Kilograms", "Cost per kg", "Total"
    for j, name in enumerate(bl["ingredients"]):
        col = "BCD"[j]
        ws[f"{col}3"] = name
        ws[f"{col}4"] = [40, 30, 30][j]                          # a starting blend
        ws[f"{col}5"] = float(bl["cost"][j])
    ws["E4"] = "=SUM(B4:D4)"
    ws["F4"] = bl["total"]
    ws["E5"] = "=SUMPRODUCT(B4:D4,B5:D5)"
    ws["E7"], ws["F7"] = "In blend", "Limit"
    for i, (name, content, _, limit) in enumerate(bl["nutrients"]):
        r = 8 + i
        ws[f"A{r}"] = name
        for j in range(3):
            ws[f"{'BCD'[j]}{r}"] = float(content[j])
        ws[f"E{r}"] = f"=SUMPRODUCT($B$4:$D$4,B{r}:D{r})"
        ws[f"F{r}"] = limit
    ws["E12"], ws["F12"] = "Cost", "=E5"
    add_model(wb, ws, [("solver_opt", "Sheet1!$F$12"), ("solver_typ", "2"), ("solver_adj", "Sheet1!$B$4:$D$4")] +
              constraints([("Sheet1!$E$4", 2, "Sheet1!$F$4"), ("Sheet1!$E$8", 3, "Sheet1!$F$8"),
                           ("Sheet1!$E$9", 1, "Sheet1!$F$9")]) +
              [("solver_eng", "2"), ("solver_neg", "1")])
    return wb


def knapsack(openpyxl):
    ks = KNAPSACK
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    ws["A1"] = "Knapsack: which items to pack for the most value within the weight limit"
    ws["A3"], ws["B3"], ws["C3"], ws["D3"] = "Item", "Weight (kg)", "Value", "Take (0/1)"
    for i, item in enumerate(ks["items"]):
        r = 4 + i
        ws[f"A{r}"] = item
        ws[f"B{r}"] = ks["weight"][i]
        ws[f"C{r}"] = ks["value"][i]
        ws[f"D{r}"] = 1 if i < 2 else 0                          # start with A and B packed
    last = 3 + len(ks["items"])
    ws["A11"], ws["B11"] = "Packed weight", f"=SUMPRODUCT(B4:B{last},D4:D{last})"
    ws["A12"], ws["B12"] = "Capacity", ks["capacity"]
    ws["A13"], ws["B13"] = "Packed value", f"=SUMPRODUCT(C4:C{last},D4:D{last})"
    add_model(wb, ws, [("solver_opt", "Sheet1!$B$13"), ("solver_typ", "1"), ("solver_adj", f"Sheet1!$D$4:$D${last}")] +
              constraints([("Sheet1!$B$11", 1, "Sheet1!$B$12"), (f"Sheet1!$D$4:$D${last}", 5, '"binary"')]) +
              [("solver_eng", "2"), ("solver_neg", "1")])
    return wb


def portfolio(openpyxl):
    pf = PORTFOLIO
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    ws["A1"] = "Portfolio: the least variance for a required expected return"
    ws["A3"], ws["B3"], ws["C3"] = "Asset", "Weight", "Expected return"
    n = len(pf["assets"])
    for i, name in enumerate(pf["assets"]):
        r = 4 + i
        ws[f"A{r}"] = name
        ws[f"B{r}"] = [0.4, 0.3, 0.3][i]                         # starting weights
        ws[f"C{r}"] = float(pf["mean"][i])
    ws["E3"] = "Covariance"
    for i in range(n):
        ws[f"{'EFG'[i]}3"] = pf["assets"][i]
        for j in range(n):
            ws[f"{'EFG'[j]}{4 + i}"] = float(pf["cov"][i][j])
    # Covariance times weights, an array formula over I4:I6; the variance is w'(Sw).
    ws["I3"] = "Cov x weight"
    ws["I4"] = "=MMULT(E4:G6,B4:B6)"
    ws.formula_attributes["I4"] = {"t": "array", "ref": "I4:I6"}
    ws["A8"], ws["B8"] = "Total weight", "=SUM(B4:B6)"
    ws["A9"], ws["B9"] = "Expected return", "=SUMPRODUCT(B4:B6,C4:C6)"
    ws["A10"], ws["B10"] = "Required return", float(pf["target"])
    ws["A11"], ws["B11"] = "Variance", "=SUMPRODUCT(B4:B6,I4:I6)"
    add_model(wb, ws, [("solver_opt", "Sheet1!$B$11"), ("solver_typ", "2"), ("solver_adj", "Sheet1!$B$4:$B$6")] +
              constraints([("Sheet1!$B$8", 2, "1"), ("Sheet1!$B$9", 3, "Sheet1!$B$10")]) +
              [("solver_eng", "1"), ("solver_neg", "1")])
    return wb


def empty(openpyxl):
    """A workbook with one empty sheet, for building a model from nothing (new-model-objects.txt)."""
    wb = openpyxl.Workbook()
    wb.active.title = "Sheet1"
    return wb


def main(argv):
    if argv[1:] == ["--check"]:
        check()
        return
    import openpyxl
    folder = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in [("product-mix", product_mix), ("blending", blending), ("knapsack", knapsack),
                       ("portfolio", portfolio), ("empty", empty)]:
        make(openpyxl).save(os.path.join(folder, name + ".xlsx"))


if __name__ == "__main__":
    main(sys.argv)
