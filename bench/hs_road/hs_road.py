#!/usr/bin/python3
"""The Hock-Schittkowski problems through the whole road: each problem of tests/data/hs/problems.txt
becomes a workbook (one cell per variable, one formula cell for the objective and for each
constraint, the model in hidden solver_ names as the add-in stores it), which `xlhost solve`
solves with the add-in registered in a registry of its own. Beside each result stands NLopt's
SLSQP (finite differences, matching stopping settings) from the engine-level benchmark
bench_grg_hs, which also gives the GRG engine's evaluation count on the same problem (one
evaluation: all rows at one point, which on the road is one recalculation).

A problem counts as solved when |f - f*| <= 1e-5 max(1, |f*|) and the worst violation of a row or
bound is at most 1e-6, judged from the values the solved workbook holds (saved with --save and
read back).

    /usr/bin/python3 bench/hs_road/hs_road.py [--build DIR] [--problems FILE] [--keep DIR]
                                               [--settings default,tuned]

Settings: default (the add-in's defaults) and tuned (solver_cvg 1e-10, central differences,
solver_pre 1e-8), each also with quadratic estimates of the basic variables (solver_est 2); and
interpreter (the defaults on the interpreter road: exact derivatives, no per-trial recalculation);
scaled (the defaults with automatic scaling, solver_scl 1).
Problems: tests/data/hs/problems.txt and the convex quadratic programs of
tests/road_grg/convex_qp.txt (a problem named in both is run once); --problems takes a
comma-separated list of files.

With --require every problem must be solved, and a result of 0 ("All constraints and optimality
conditions are satisfied") anywhere but at the optimum fails the run (exit status 1).
"""
import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

SETTINGS = {
    "default": {},
    "tuned": {"solver_cvg": "1E-10", "solver_drv": "2", "solver_pre": "1E-8"},
    "quadratic": {"solver_est": "2"},
    "tuned-quadratic": {"solver_cvg": "1E-10", "solver_drv": "2", "solver_pre": "1E-8", "solver_est": "2"},
    # The interpreter road: no recalculation per trial point, and GRG's Jacobian exact (ordinal 46).
    "interpreter": {"solver_int": "1", "solver_mda": "1", "solver_dia": "2"},
    # Automatic scaling: each variable and row divided by its size at the start.
    "scaled": {"solver_scl": "1"},
}
RELATIONS = {"<=": 1, "=": 2, ">=": 3}


# ---- the problems ----

def parse_problems(paths):
    """Problems of the comma-separated files as dicts: name, n, start, lower, upper, objective,
    maximise, rows, optimum; a name seen before is skipped."""
    problems, seen = [], set()
    for path in paths.split(","):
        for p in parse_problem_file(path):
            if p["name"] not in seen:
                seen.add(p["name"])
                problems.append(p)
    return problems


def parse_problem_file(path):
    problems, p = [], None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            key, _, rest = line.partition(" ")
            rest = rest.strip()
            if key == "problem":
                p = {"name": rest, "rows": [], "maximise": False}
                problems.append(p)
            elif key == "variables":
                p["n"] = int(rest)
            elif key in ("start", "lower", "upper"):
                p[key] = [float(v) for v in rest.split()]
            elif key in ("minimise", "maximise"):
                p["objective"] = rest
                p["maximise"] = key == "maximise"
            elif key == "constraint":
                formula, relation, value = rest.rsplit(" ", 2)
                p["rows"].append((formula, relation, float(value)))
            elif key == "optimum":
                p["optimum"] = float(rest)
            else:
                raise ValueError(f"{path}: unknown line {line!r}")
    for p in problems:
        n = p["n"]
        p.setdefault("start", [0.0] * n)
        p.setdefault("lower", [-math.inf] * n)
        p.setdefault("upper", [math.inf] * n)
        if any(len(p[k]) != n for k in ("start", "lower", "upper")) or "objective" not in p:
            raise ValueError(f"{p['name']}: incomplete problem")
    return problems


def column(index):
    """1 -> A"""
    s = ""
    while index > 0:
        index, r = divmod(index - 1, 26)
        s = chr(ord("A") + r) + s
    return s


def cells_for(formula):
    """X3 -> $D$2: variable j sits in row 2, column j + 1."""
    return re.sub(r"(?<![A-Za-z0-9_.])X(\d+)(?![0-9(])", lambda m: f"${column(int(m.group(1)) + 1)}$2", formula)


def number(v):
    return repr(float(v)).replace("e", "E")


# ---- the workbook ----

def write_workbook(p, options, path):
    import openpyxl
    from openpyxl.workbook.defined_name import DefinedName

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Model"
    ws["A1"] = p["name"]
    ws["A2"] = "x"
    for j, v in enumerate(p["start"], start=1):
        ws.cell(row=2, column=j + 1, value=v)
    ws["A4"] = "f"
    ws["B4"] = cells_for(p["objective"])
    lhs, rel, rhs = [], [], []
    for k, (formula, relation, value) in enumerate(p["rows"]):
        r = 6 + k
        ws.cell(row=r, column=1, value=f"g{k + 1}")
        ws.cell(row=r, column=2, value=cells_for(formula))
        ws.cell(row=r, column=3, value=relation)
        ws.cell(row=r, column=4, value=value)
        lhs.append(f"Model!$B${r}")
        rel.append(str(RELATIONS[relation]))
        rhs.append(number(value))
    for j in range(p["n"]):
        cell = f"Model!${column(j + 2)}$2"
        if p["lower"][j] > -math.inf:
            lhs.append(cell), rel.append("3"), rhs.append(number(p["lower"][j]))
        if p["upper"][j] < math.inf:
            lhs.append(cell), rel.append("1"), rhs.append(number(p["upper"][j]))
    names = [("solver_adj", f"Model!$B$2:${column(p['n'] + 1)}$2"), ("solver_opt", "Model!$B$4"),
             ("solver_typ", "1" if p["maximise"] else "2"), ("solver_neg", "2"), ("solver_eng", "1"),
             ("solver_num", str(len(lhs)))]
    for k in range(len(lhs)):
        names += [(f"solver_lhs{k + 1}", lhs[k]), (f"solver_rel{k + 1}", rel[k]), (f"solver_rhs{k + 1}", rhs[k])]
    names += sorted(options.items())
    for name, text in names:
        dn = DefinedName(name, localSheetId=0, hidden=True, attr_text=text)
        if hasattr(ws, "defined_names") and isinstance(getattr(ws, "defined_names"), dict):
            ws.defined_names[name] = dn  # openpyxl 3.1
        else:
            wb.defined_names.append(dn)  # openpyxl 3.0
    wb.save(path)


def judge(p, solved_path, stdout):
    """(f, worst violation) from the solved workbook's values; the objective line as a fallback."""
    import openpyxl

    f, x, rows = None, None, None
    try:
        ws = openpyxl.load_workbook(solved_path, data_only=True)["Model"]
        x = [ws.cell(row=2, column=j + 2).value for j in range(p["n"])]
        f = ws["B4"].value
        rows = [ws.cell(row=6 + k, column=2).value for k in range(len(p["rows"]))]
    except Exception:  # noqa: BLE001 - an unreadable file is judged as not solved
        pass
    if not isinstance(f, (int, float)):
        m = re.search(r"^Objective\t\S+\t(\S+)", stdout, re.M)
        f = float(m.group(1)) if m else math.nan
    if not x or any(not isinstance(v, (int, float)) for v in x) or any(
            not isinstance(v, (int, float)) for v in rows or []):
        return f, math.inf
    worst = 0.0
    for j, v in enumerate(x):
        worst = max(worst, p["lower"][j] - v, v - p["upper"][j])
    for (formula, relation, value), v in zip(p["rows"], rows):
        if relation != ">=":
            worst = max(worst, v - value)
        if relation != "<=":
            worst = max(worst, value - v)
    return float(f), worst


def is_solved(f, worst, optimum):
    return abs(f - optimum) <= 1e-5 * max(1.0, abs(optimum)) and worst <= 1e-6


# ---- the engine-level benchmark beside it ----

def engine_level(build):
    """{(settings, problem): row} from bench_grg_hs --tsv; empty when it is not built."""
    exe = os.path.join(build, "bin", "bench_grg_hs")
    if not os.path.exists(exe):
        print(f"note: {exe} not built (NLopt missing?): no SLSQP column", file=sys.stderr)
        return {}
    out = subprocess.run([exe, "--tsv"], check=True, capture_output=True, text=True).stdout.splitlines()
    header = out[0].split("\t")
    table = {}
    for line in out[1:]:
        row = dict(zip(header, line.split("\t")))
        table[(row["settings"], row["problem"])] = row
    return table


# ---- the run ----

def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--problems", default=",".join([os.path.join(ROOT, "tests", "data", "hs", "problems.txt"),
                                                     os.path.join(ROOT, "tests", "road_grg", "convex_qp.txt")]))
    ap.add_argument("--keep", help="keep the workbooks (and the solved ones) in this folder")
    ap.add_argument("--settings", default=",".join(SETTINGS))
    ap.add_argument("--require", action="store_true", help="fail unless every problem is solved")
    ap.add_argument("--registry", help="registry file to use (default: a temporary one)")
    args = ap.parse_args(argv)
    build = os.path.abspath(args.build)
    xlhost = os.path.join(build, "bin", "xlhost")
    addin = os.path.join(build, "bin", "Ambrel32.xll")
    for path in (xlhost, addin):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: build the release configuration first")
    problems = parse_problems(args.problems)
    slsqp = engine_level(build)
    with tempfile.TemporaryDirectory() as tmp:
        folder = args.keep or tmp
        os.makedirs(folder, exist_ok=True)
        registry = args.registry or os.path.join(tmp, "registry.txt")
        failures = []
        subprocess.run([xlhost, "register", addin, "--registry", registry], check=True, capture_output=True)
        for settings in args.settings.split(","):
            options = SETTINGS[settings]
            described = ", ".join(f"{k[7:]} {v}" for k, v in options.items()) or "the add-in's defaults"
            print(f"\n{settings} settings ({described}); SLSQP with finite differences and matching stops")
            print(f"{'problem':8} {'result':>6} {'solved':>6} {'f':>16} {'f*':>14} {'violation':>9} {'road s':>7}"
                  f" | {'GRG evals':>9} | {'SLSQP':>5} {'f':>16} {'evals':>6} {'s':>8}")
            totals = {"road": 0, "slsqp": 0, "grg_level": 0, "road_s": 0.0, "slsqp_s": 0.0, "grg_e": 0, "slsqp_e": 0,
                      "count": 0, "both_e": 0, "ratios": []}
            for p in problems:
                book = os.path.join(folder, f"{p['name']}-{settings}.xlsx")
                solved_book = os.path.join(folder, f"{p['name']}-{settings}-solved.xlsx")
                write_workbook(p, options, book)
                start = time.perf_counter()
                run = subprocess.run([xlhost, "solve", book, "--registry", registry, "--save", solved_book],
                                     capture_output=True, text=True)
                seconds = time.perf_counter() - start
                m = re.search(r"^Result (-?\d+)", run.stdout, re.M)
                result = int(m.group(1)) if m else None
                f, worst = judge(p, solved_book, run.stdout) if run.returncode == 0 else (math.nan, math.inf)
                ok = run.returncode == 0 and is_solved(f, worst, p["optimum"])
                if not ok:
                    failures.append(f"{p['name']} ({settings}): result {result}, f {f!r}, violation {worst:.2g}")
                q = slsqp.get((settings, p["name"]))
                totals["count"] += 1
                totals["road"] += ok
                totals["road_s"] += seconds
                side = f" | {'-':>9} | {'-':>5} {'':>16} {'':>6} {'':>8}"
                if q:
                    totals["slsqp"] += q["slsqp_solved"] == "1"
                    totals["grg_level"] += q["grg_solved"] == "1"
                    totals["slsqp_s"] += float(q["slsqp_seconds"])
                    totals["grg_e"] += int(q["grg_evaluations"])
                    totals["slsqp_e"] += int(q["slsqp_evaluations"])
                    totals["both_e"] += 1
                    if int(q["slsqp_evaluations"]) > 0:
                        totals["ratios"].append(int(q["grg_evaluations"]) / int(q["slsqp_evaluations"]))
                    side = (f" | {q['grg_evaluations']:>9} | {'yes' if q['slsqp_solved'] == '1' else 'no':>5}"
                            f" {float(q['slsqp_f']):16.9g} {q['slsqp_evaluations']:>6} {float(q['slsqp_seconds']):8.5f}")
                print(f"{p['name']:8} {result if result is not None else '-':>6} {'yes' if ok else 'no':>6}"
                      f" {f:16.9g} {p['optimum']:14.9g} {worst:9.2g} {seconds:7.3f}{side}", flush=True)
            line = (f"solved through the road {totals['road']} of {totals['count']}; whole-command time "
                    f"{totals['road_s']:.2f}s")
            if totals["both_e"]:
                ratio = totals["grg_e"] / totals["slsqp_e"] if totals["slsqp_e"] else math.nan
                line += (f"\nSLSQP solved {totals['slsqp']} of {totals['both_e']} in {totals['slsqp_s']:.3f}s; GRG at "
                         f"engine level solved {totals['grg_level']}; evaluations GRG {totals['grg_e']}, SLSQP "
                         f"{totals['slsqp_e']} (ratio {ratio:.2f}; median per problem "
                         f"{statistics.median(totals['ratios']) if totals['ratios'] else math.nan:.2f})")
            print(line)
    if args.require and failures:
        print("not solved: " + "; ".join(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
