#!/usr/bin/python3
"""Writes feasibility_table.tsv: small LPs whose rows miss (or just meet) each other by a gap, at
right-hand sides from 1 to 1e9 and gaps from 1e-3 to 1e3, each with GLPK's verdict. The simplex
engine's tests (on the engine host and through the whole road) solve the same models and must
agree with GLPK on every one: a model GLPK finds infeasible must never come back as solved.

The verdict is that of GLPK's simplex (glpsol --nopresol); the script stops when it differs from
what the model was built to be (a miss is infeasible, room is feasible), so every verdict in the
table is also the true one.
GLPK's LP preprocessor, which decides some models before any simplex runs, works to a looser
tolerance and passes a few of the models that miss by 1e-3 (the last column tells which); those
are kept, with the simplex's verdict. The objective is glpsol's (written with -w).

Run with glpk-utils installed (apt-get install glpk-utils):
    /usr/bin/python3 tests/engines/simplex/make_feasibility_table.py
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "feasibility_table.tsv")
INF = float("inf")

RIGHT_SIDES = [10.0 ** k for k in range(0, 10)]
GAPS = [10.0 ** k for k in range(-3, 4)]


def families(b, gap, sign):
    """(name, objective, lower, upper, rows) for each model family; sign -1 misses by the gap
    (infeasible), +1 leaves the gap as room (feasible). rows: (lo, coefficients, hi)."""
    s = sign * gap
    yield ("eq_le", [1.0], [0.0], [INF], [(b, [1.0], b), (-INF, [1.0], b + s)])
    yield ("ge_le", [1.0], [0.0], [INF], [(b, [1.0], INF), (-INF, [1.0], b + s)])
    # 2x + 3y = 5b with x <= b and y <= b + s: the most the rows reach is 5b + 3s.
    yield ("sum", [1.0, 1.0], [0.0, 0.0], [INF, INF],
           [(5 * b, [2.0, 3.0], 5 * b), (-INF, [1.0, 0.0], b), (-INF, [0.0, 1.0], b + s)])
    # The gap on a variable bound instead of a row.
    yield ("bound", [1.0], [-INF], [b + s], [(b, [1.0], INF)])
    # A ranged row b <= x + y <= b + 1 over x <= b/2 and y <= b/2 + s.
    yield ("range", [1.0, -1.0], [0.0, 0.0], [INF, INF],
           [(b, [1.0, 1.0], b + 1), (-INF, [1.0, 0.0], b / 2), (-INF, [0.0, 1.0], b / 2 + s)])


def num(v):
    if v == INF:
        return "inf"
    if v == -INF:
        return "-inf"
    return repr(float(v))


def lp_text(objective, lower, upper, rows):
    names = ["x%d" % j for j in range(len(objective))]

    def expr(coefficients):
        return " ".join("%s %s %s" % ("+" if a >= 0 else "-", num(abs(a)), x)
                        for a, x in zip(coefficients, names) if a != 0)

    lines = ["Minimize", " obj: " + expr(objective), "Subject To"]
    for i, (lo, a, hi) in enumerate(rows):
        if lo == hi:
            lines.append(" r%d: %s = %s" % (i, expr(a), num(hi)))
        elif lo == -INF:
            lines.append(" r%d: %s <= %s" % (i, expr(a), num(hi)))
        elif hi == INF:
            lines.append(" r%d: %s >= %s" % (i, expr(a), num(lo)))
        else:
            lines.append(" r%d: %s <= %s" % (i, expr(a), num(hi)))
            lines.append(" s%d: %s >= %s" % (i, expr(a), num(lo)))
    lines.append("Bounds")
    for x, lo, hi in zip(names, lower, upper):
        lines.append(" %s <= %s <= %s" % (num(lo), x, num(hi)) if hi != INF else " %s >= %s" % (x, num(lo)))
    lines.append("End")
    return "\n".join(lines) + "\n"


def glpsol(path, *options):
    """('optimal', objective) or ('infeasible', None)."""
    sol = path + ".sol"
    args = ["glpsol", "--lp", path, "-w", sol] + list(options)
    out = subprocess.run(args, capture_output=True, text=True).stdout
    if "NO PRIMAL FEASIBLE SOLUTION" in out:
        return "infeasible", None
    with open(sol) as f:
        for line in f:
            p = line.split()
            if p[:2] == ["s", "bas"]:
                if p[4] == "f" and p[5] == "f":
                    return "optimal", float(p[6])
                if p[4] in ("i", "n"):
                    return "infeasible", None
    sys.exit("glpsol gave no verdict for %s:\n%s" % (path, out))


def main():
    lines = ["# name\tverdict\tobjective\tobjective coefficients\tlower bounds\tupper bounds\trows (lo:coefficients:hi;...)\tGLPK's preprocessor",
             "# Written by make_feasibility_table.py from glpsol's verdicts (GLPK 5.0); do not edit."]
    with tempfile.TemporaryDirectory() as work:
        for b in RIGHT_SIDES:
            for gap in GAPS:
                for sign in (-1, 1):
                    for name, c, lo, up, rows in families(b, gap, sign):
                        label = "%s_b%s_%s%s" % (name, num(b), "miss" if sign < 0 else "room", num(gap))
                        path = os.path.join(work, "m.lp")
                        with open(path, "w") as f:
                            f.write(lp_text(c, lo, up, rows))
                        plain, plain_objective = glpsol(path, "--nopresol")
                        with_pre, _ = glpsol(path)
                        if plain != ("infeasible" if sign < 0 else "optimal"):
                            sys.exit("%s: GLPK's simplex says %s" % (label, plain))
                        preprocessor = "same" if with_pre == plain else "preprocessor:" + with_pre
                        row_text = ";".join("%s:%s:%s" % (num(r[0]), ",".join(num(a) for a in r[1]), num(r[2]))
                                            for r in rows)
                        lines.append("\t".join([label, plain, num(plain_objective) if plain == "optimal" else "-",
                                                ",".join(num(v) for v in c), ",".join(num(v) for v in lo),
                                                ",".join(num(v) for v in up), row_text, preprocessor]))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote %d models to %s" % (len(lines) - 2, OUT))


if __name__ == "__main__":
    main()
