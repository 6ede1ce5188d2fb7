"""Writes wide_lp_glpk.json: LPs whose coefficients and right sides spread over 1e-8 ... 1e9, and
what GLPK's exact rational simplex (`glpsol --exact`) says of each: optimal with its objective and
point, unbounded, or infeasible. Run once when a model is added or changed (needs glpsol from
Debian's glpk-utils; the tests only read the data):

    python3 tests/e2e/make_wide_lp_glpk.py

Every variable is >= 0; an upper bound is a row on the variable alone. The first models are written
by hand (money and volume models, a lone tiny coefficient); the others are drawn from a seeded
generator: coefficients mantissa x 10^k with k in -8..9 and right sides placed around a point
with coordinates spread the same way, so that feasible models have a margin that no rounding of
the decimal text can close. A drawn model whose verdict GLPK gives only as "undefined" is dropped.
"""
import json
import os
import random
import subprocess
import tempfile

HAND = [
    {"name": "lone-tiny-row", "sense": "min", "objective": [-1],
     "rows": [([1e-6], "<=", 1e-3)]},
    {"name": "money-and-volume", "sense": "min", "objective": [-1e6, -1e-3],
     "rows": [([1e-6, 0], "<=", 1e-3), ([1e7, 1e-6], "<=", 1e10 + 1), ([0, 1e-6], "<=", 1e2),
              ([2e3, 1e-4], ">=", 1e-3)]},
    {"name": "volume-and-price", "sense": "max", "objective": [3e-7, 5e8, 1],
     "rows": [([1e-6, 2e7, 0], "<=", 1e8), ([1e-3, 0, 1e-8], "<=", 1e-3), ([0, 1, 1e-6], ">=", 2e-3),
              ([1, 1, 1], "<=", 1e9)]},
    {"name": "ray-through-tiny-rows", "sense": "min", "objective": [-1, -1],
     "rows": [([1e-8, -1e-8], "<=", 1e-3), ([1e9, -2e9], "<=", 5e8)]},
    {"name": "ray-along-a-huge-column", "sense": "max", "objective": [1e-8, 0],
     "rows": [([1e9, -1e9], "<=", 1), ([0, 1e-7], ">=", 1e-5)]},
    {"name": "tiny-beside-huge-infeasible", "sense": "min", "objective": [1, 1],
     "rows": [([1e9, 1e9], "<=", 1e-3), ([1e-8, 0], ">=", 1e-9)]},
    {"name": "equalities-apart", "sense": "min", "objective": [1, 1e-5, 1e5],
     "rows": [([1e-7, 1e-7, 0], "=", 3e-4), ([0, 1e8, -1e8], "=", 1e9), ([1, 0, 1], "<=", 1e4)]},
    {"name": "equalities-apart-infeasible", "sense": "min", "objective": [1, 1e-5, 1e5],
     "rows": [([1e-7, 1e-7, 0], "=", 3e-4), ([0, 1e8, -1e8], "=", 1e9), ([1, 1, 0], "<=", 1e3)]},
    {"name": "bounded-by-a-1e-8-row", "sense": "max", "objective": [1, 2],
     "rows": [([1e-8, 2e-8], "<=", 1e-8), ([1, 0], "<=", 5e8)]},
]


def expr(coeffs):
    terms = " ".join(f"{'-' if c < 0 else '+'} {abs(c)!r} x{j + 1}" for j, c in enumerate(coeffs) if c != 0)
    return terms or "0 x1"


def lp_text(model):
    lines = ["Maximize" if model["sense"] == "max" else "Minimize", " obj: " + expr(model["objective"]), "Subject To"]
    for i, (coeffs, rel, rhs) in enumerate(model["rows"]):
        lines.append(f" r{i + 1}: {expr(coeffs)} {rel} {rhs!r}")
    lines.append("End")
    return "\n".join(lines) + "\n"


def glpk_exact(model):
    """("optimal", objective, point), ("unbounded",), ("infeasible",) or None when undecided."""
    with tempfile.TemporaryDirectory() as folder:
        lp, sol = os.path.join(folder, "m.lp"), os.path.join(folder, "m.sol")
        with open(lp, "w") as f:
            f.write(lp_text(model))
        subprocess.run(["glpsol", "--exact", "--lp", lp, "-w", sol], capture_output=True, text=True, check=True)
        with open(sol) as f:
            lines = f.read().splitlines()
    status = next(line for line in lines if line.startswith("c Status:")).split(":", 1)[1].strip()
    if status == "OPTIMAL":
        summary = next(line for line in lines if line.startswith("s bas")).split()
        point = [float(line.split()[3]) for line in lines if line.startswith("j ")]
        return {"verdict": "optimal", "objective": float(summary[6]), "point": point}
    if status == "UNBOUNDED":
        return {"verdict": "unbounded"}
    if status.startswith("INFEASIBLE"):
        return {"verdict": "infeasible"}
    return None


def wide(rng, low=-8, high=9):
    return rng.choice((1, 1, 1, 2, 3, 5, 7.5)) * 10.0 ** rng.randint(low, high)


def drawn(rng, index, kind):
    """A model with n variables, each row spread over several decades; `kind` steers it toward a
    bounded, an unbounded or an infeasible model (GLPK decides which it is)."""
    n, m = rng.randint(2, 5), rng.randint(2, 5)
    point = [wide(rng, -3, 5) for _ in range(n)]
    rows = []
    for _ in range(m):
        coeffs = [0.0] * n
        for j in rng.sample(range(n), rng.randint(1, n)):
            coeffs[j] = wide(rng) * rng.choice((1, 1, -1))
        activity = sum(c * x for c, x in zip(coeffs, point))
        size = sum(abs(c * x) for c, x in zip(coeffs, point))
        rel = rng.choice(("<=", "<=", ">=", "="))
        margin = size * rng.choice((0.5, 2, 10))
        rhs = {"<=": activity + margin, ">=": activity - margin, "=": activity}[rel]
        rows.append((coeffs, rel, float(f"{rhs:.6g}") if rel != "=" else rhs))
    objective = [wide(rng) * rng.choice((1, -1)) for _ in range(n)]
    if kind == "bounded":
        for j in range(n):
            rows.append(([1.0 if k == j else 0.0 for k in range(n)], "<=", float(f"{point[j] * wide(rng, 0, 3):.6g}")))
    elif kind == "unbounded":
        objective = [-abs(c) for c in objective]
    else:
        j = rng.randrange(n)
        scale = wide(rng)
        rows.append(([scale if k == j else 0.0 for k in range(n)], "<=", float(f"{scale * point[j] * 0.25:.6g}")))
        rows.append(([scale if k == j else 0.0 for k in range(n)], ">=", float(f"{scale * point[j] * 0.5:.6g}")))
        rng.shuffle(rows)
    return {"name": f"drawn-{index}-{kind}", "sense": rng.choice(("min", "max")) if kind == "bounded" else "min",
            "objective": objective, "rows": rows}


def main():
    models = []
    for model in HAND:
        model["glpk"] = glpk_exact(model)
        assert model["glpk"], model["name"]
        models.append(model)
    rng = random.Random(60)
    index = 0
    for kind in ("bounded", "unbounded", "infeasible") * 8:
        index += 1
        model = drawn(rng, index, kind)
        answer = glpk_exact(model)
        if answer:
            model["glpk"] = answer
            models.append(model)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wide_lp_glpk.json")
    with open(path, "w") as f:
        json.dump(models, f, indent=1)
        f.write("\n")
    verdicts = [m["glpk"]["verdict"] for m in models]
    print(path, {v: verdicts.count(v) for v in sorted(set(verdicts))})


if __name__ == "__main__":
    main()
