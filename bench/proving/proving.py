#!/usr/bin/python3
"""The proving ground: model families (families.py) solved by `xlhost solve` with Ambrel32.xll on
both evaluation roads, over the option axes, each run judged against a reference computed
independently (make_references.py, stored in references.json).

    proving.py run --build DIR [-j N] [--timeout S] [--out FILE] [--family F,...] [--match TEXT] [--subset]
    proving.py compare BEFORE.jsonl AFTER.jsonl
    proving.py check --xlhost EXE --addin XLL --known FILE [--shard K/N] [-j N]
    proving.py update-known --build DIR --known FILE [-j N]
    proving.py list [--subset] [--family F,...]

Every run has a stable id, family/model/engine.road.scaling.precision.start, so that two builds'
result files compare run by run. See README.md for the verdicts and how each is judged.
"""
import argparse
import collections
import concurrent.futures
import itertools
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import families  # noqa: E402
from model import ROOT, model_id, write_model  # noqa: E402

REFERENCES = os.path.join(HERE, "references.json")
VERDICTS = ("right", "honest failure", "wrong success", "false failure", "crash", "time-out")
GOOD = {"right", "honest failure"}
SUCCESS = {0, 1, 2, 14, 17}
# Relative tolerances of the judge: the objective to 1E-5 of its size (the default Convergence), a
# row to 1E-6 of its size (its right side, its value or the size of its terms), an integer to 1E-6.
OBJECTIVE_TOL, ROW_TOL, INTEGER_TOL = 1e-5, 1e-6, 1e-6
DEFAULT_AXES = {
    "grg": {"road": ["recalc", "interp"], "scaling": [0, 1], "precision": [1e-8, 1e-6]},
    "simplex": {"road": ["recalc", "interp"], "scaling": [0, 1], "precision": [1e-8]},
    "evolutionary": {"road": ["recalc", "interp"], "scaling": [0], "precision": [1e-8]},
}
NONLINEAR_ROADS = ["recalc", "interp", "interp3"]
SUBSET_AXES = {"precision": [1e-8], "scaling": [0]}


# ---- the runs ----

def runs_of(m, subset=False):
    """(run id, axes) of a model: its engines over the axes the model allows."""
    for engine in m["engines"]:
        if subset and m["subset"] and engine not in m["subset"].get("engine", [engine]):
            continue
        axes = dict(DEFAULT_AXES[engine])
        if engine == "simplex" and m["klass"] != "linear":
            axes["road"] = NONLINEAR_ROADS
        axes["start"] = list(m["starts"]) if engine == "grg" else list(m["starts"])[:1]
        for k, v in m["axes"].items():
            axes[k] = [x for x in axes.get(k, v) if x in v] if k in axes else v
        if subset:
            narrowing = dict(SUBSET_AXES)
            narrowing.update(m["subset"] or {"start": list(m["starts"])[:1]})
            for k, v in narrowing.items():
                if k == "engine":
                    continue
                kept = [x for x in axes[k] if x in v]
                axes[k] = kept or axes[k][:1]
        for road, scaling, precision, start in itertools.product(axes["road"], axes["scaling"], axes["precision"],
                                                                 axes["start"]):
            run = {"engine": engine, "road": road, "scaling": scaling, "precision": precision, "start": start}
            yield f"{model_id(m)}/{engine}.{road}.scl{scaling}.pre{precision:g}.{start}", run


def selected_models(family_filter=None):
    wanted = set(family_filter.split(",")) if family_filter else None
    for m in families.all_models():
        if wanted is None or m["family"] in wanted:
            yield m


def plan(args, subset=False):
    refs = load_references()
    todo = []
    for m in selected_models(getattr(args, "family", None)):
        ref = refs.get(model_id(m))
        if ref is None:
            print(f"note: {model_id(m)} has no reference (run make_references.py): skipped", file=sys.stderr)
            continue
        in_subset = subset or getattr(args, "subset", False)
        if in_subset and m["subset"] is None:
            continue
        for run_id, axes in runs_of(m, in_subset):
            if getattr(args, "match", None) and not re.search(args.match, run_id):
                continue
            todo.append((run_id, m, axes, ref))
    shard = getattr(args, "shard", None)
    if shard:
        k, n = (int(v) for v in shard.split("/"))
        todo = [t for i, t in enumerate(todo) if i % n == k - 1]
    return todo


def load_references():
    with open(REFERENCES, encoding="utf-8") as f:
        return json.load(f)


# ---- the saved workbook ----

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "p": "http://schemas.openxmlformats.org/package/2006/relationships"}


def saved_values(path):
    """{(sheet index, cell): number, text or None} of a saved workbook's cached values."""
    values = {}
    with zipfile.ZipFile(path) as z:
        book = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        target = {r.get("Id"): r.get("Target") for r in rels.findall("p:Relationship", NS)}
        for index, sheet in enumerate(book.find("m:sheets", NS).findall("m:sheet", NS)):
            part = target[sheet.get(f"{{{NS['r']}}}id")].lstrip("/")
            part = part if part.startswith("xl/") else "xl/" + part
            for c in ET.fromstring(z.read(part)).iter(f"{{{NS['m']}}}c"):
                v = c.find("m:v", NS)
                if v is None:
                    continue
                t = c.get("t", "n")
                values[(index, c.get("r"))] = float(v.text) if t == "n" else v.text
    return values


# ---- one run ----

_local = threading.local()


def registry_of_thread(folder, master):
    """Each worker keeps a copy of the registry of its own, so that no two xlhost share one."""
    if not hasattr(_local, "registry"):
        _local.registry = os.path.join(folder, f"registry-{threading.get_ident()}.txt")
        shutil.copy(master, _local.registry)
    return _local.registry


def solve(run_id, m, axes, ref, xlhost, folder, master, timeout):
    safe = re.sub(r"[^A-Za-z0-9_.-]", "_", run_id)
    book, solved = os.path.join(folder, safe + ".xlsx"), os.path.join(folder, safe + "-solved.xlsx")
    write_model(m, book, axes["start"], axes["engine"], axes["road"], axes["scaling"], axes["precision"])
    registry = registry_of_thread(folder, master)
    out = {"id": run_id, "family": m["family"], "model": m["name"], "axes": axes}
    start = time.perf_counter()
    try:
        p = subprocess.run([xlhost, "solve", book, "--quiet", "--registry", registry, "--save", solved],
                           capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        out.update(code=None, message=f"no answer in {timeout:g} s", objective=None, point=None,
                   time=round(time.perf_counter() - start, 3), verdict="time-out", detail="")
        return out
    out["time"] = round(time.perf_counter() - start, 3)
    first = p.stdout.splitlines()[0] if p.stdout else ""
    found = re.match(r"Result (-?\d+)\t?(.*)", first)
    if p.returncode != 0 or not found:
        tail = (p.stderr.strip().splitlines() or [""])[-1]
        out.update(code=None, message=f"xlhost exit {p.returncode}: {tail}"[:300], objective=None, point=None,
                   verdict="crash", detail="")
        cleanup(book, solved)
        return out
    out["code"], out["message"] = int(found.group(1)), found.group(2)
    try:
        values = saved_values(solved)
    except Exception as e:  # noqa: BLE001 - a workbook not saved is the run's fault, judged as a crash
        out.update(objective=None, point=None, verdict="crash", detail=f"saved workbook unreadable: {e}")
        cleanup(book, solved)
        return out
    out["objective"] = values.get(m["objective"])
    out["point"] = [values.get(v) for v in m["variables"]]
    out["verdict"], out["detail"] = judge(m, axes, ref, out["code"], out["objective"], values)
    cleanup(book, solved)
    return out


def cleanup(*paths):
    for path in paths:
        if os.path.exists(path):
            os.remove(path)


def violations(m, values):
    """The checks the point breaks, as texts."""
    broken = []
    for sheet, cell, rel, rhs, size in m["checks"]:
        v = values.get((sheet, cell))
        if not isinstance(v, float) or not math.isfinite(v):
            broken.append(f"{cell} holds {v!r}")
            continue
        if rel == "int":
            if abs(v - round(v)) > INTEGER_TOL * max(1.0, abs(v)):
                broken.append(f"{cell}={v!r} not whole")
            continue
        tol = ROW_TOL * max(abs(rhs), abs(v), size)
        if (rel == "1" and v > rhs + tol) or (rel == "3" and v < rhs - tol) or (rel == "2" and abs(v - rhs) > tol):
            broken.append(f"{cell}={v!r} against {rhs!r}")
    return broken


def honest_codes(m, engine, ref):
    codes = set()
    if ref["status"] == "infeasible":
        codes.add(5)
    if ref["status"] == "unbounded":
        codes.add(4)
    if engine == "simplex" and m["klass"] not in ("linear", "convex-qp"):
        codes.add(7)
    return codes


def judge(m, axes, ref, code, objective, values):
    """(verdict, detail) of a run that answered `code`, by the definitions of README.md."""
    if code in SUCCESS:
        broken = violations(m, values)
        if broken:
            return "wrong success", "says the constraints are met: " + "; ".join(broken[:3])
        if ref["status"] != "optimal":
            return "wrong success", f"success on a model that is {ref['status']}"
        if not isinstance(objective, float):
            return "wrong success", f"objective holds {objective!r}"
        best = ref["objective"]
        tol = OBJECTIVE_TOL * max(abs(best), m["fscale"])
        gap = objective - best if m["sense"] == "max" else best - objective
        if abs(objective - best) <= tol:
            return "right", ""
        if gap > 0:
            return "wrong success", f"beats the reference {best!r} by {gap:.3g}: check the reference"
        return "wrong success", f"off the optimum {best!r} by {-gap:.3g}"
    if code in honest_codes(m, axes["engine"], ref):
        return "honest failure", ""
    return "false failure", f"the model is {ref['status']}" + (
        f" at {ref['objective']!r}" if ref["status"] == "optimal" else "")


def execute(todo, xlhost, addin, jobs, timeout, progress=True):
    """Every run of `todo`, `jobs` at a time; results in the order of `todo`."""
    results = [None] * len(todo)
    with tempfile.TemporaryDirectory(prefix="proving-") as folder:
        master = os.path.join(folder, "registry.txt")
        subprocess.run([xlhost, "register", addin, "--registry", master], check=True, capture_output=True)
        done, began = 0, time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            futures = {pool.submit(solve, run_id, m, axes, ref, xlhost, folder, master, timeout): i
                       for i, (run_id, m, axes, ref) in enumerate(todo)}
            for future in concurrent.futures.as_completed(futures):
                results[futures[future]] = future.result()
                done += 1
                if progress and (done % 100 == 0 or done == len(todo)):
                    print(f"{done}/{len(todo)} runs, {time.perf_counter() - began:.0f} s", file=sys.stderr, flush=True)
    return results


def totals(results):
    """{family: Counter(verdict)}"""
    table = collections.defaultdict(collections.Counter)
    for r in results:
        table[r["family"]][r["verdict"]] += 1
    return table


def print_totals(table, title):
    print(f"\n{title}")
    print(f"{'family':14}" + "".join(f"{v:>16}" for v in VERDICTS) + f"{'runs':>8}")
    whole = collections.Counter()
    for family in sorted(table):
        whole.update(table[family])
        print(f"{family:14}" + "".join(f"{table[family][v]:>16}" for v in VERDICTS) + f"{sum(table[family].values()):>8}")
    print(f"{'total':14}" + "".join(f"{whole[v]:>16}" for v in VERDICTS) + f"{sum(whole.values()):>8}")


# ---- commands ----

def build_paths(args):
    xlhost = args.xlhost or os.path.join(args.build, "bin", "xlhost")
    addin = args.addin or os.path.join(args.build, "bin", "Ambrel32.xll")
    for path in (xlhost, addin):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: build xlhost and Ambrel32 (release) first")
    return os.path.abspath(xlhost), os.path.abspath(addin)


def command_run(args):
    xlhost, addin = build_paths(args)
    todo = plan(args)
    began = time.perf_counter()
    results = execute(todo, xlhost, addin, args.jobs, args.timeout)
    seconds = time.perf_counter() - began
    with open(args.out, "w", encoding="utf-8") as f:
        for r in results:
            f.write(json.dumps(r, sort_keys=True) + "\n")
    print_totals(totals(results), f"{len(results)} runs in {seconds:.0f} s on {args.jobs} jobs; results in {args.out}")
    return 0


def read_results(path):
    with open(path, encoding="utf-8") as f:
        return {r["id"]: r for r in map(json.loads, f) if r}


def command_compare(args):
    before, after = read_results(args.before), read_results(args.after)
    changed = [(i, before[i], after[i]) for i in before if i in after and before[i]["verdict"] != after[i]["verdict"]]
    order = lambda c: (0 if c[1]["verdict"] == "right" else 1 if c[2]["verdict"] == "right" else 2, c[0])  # noqa: E731

    def show(r):
        obj = r.get("objective")
        return f"{r['verdict']} (code {r.get('code')}, f {obj!r}{', ' + r['detail'] if r.get('detail') else ''})"

    heading = None
    for run_id, b, a in sorted(changed, key=order):
        kind = order((run_id, b, a))[0]
        if kind != heading:
            heading = kind
            print(["\nright before, not after:", "\nright after, not before:", "\nother changes:"][kind])
        print(f"  {run_id}: {show(b)} -> {show(a)}")
    only = sorted(set(before) ^ set(after))
    if only:
        print(f"\n{len(only)} runs in one file only (first: {only[0]})")
    print_totals(totals(before.values()), f"{args.before}: {len(before)} runs")
    print_totals(totals(after.values()), f"{args.after}: {len(after)} runs")
    print(f"\n{len(changed)} runs changed verdict; right -> other: "
          f"{sum(1 for c in changed if order(c)[0] == 0)}, other -> right: {sum(1 for c in changed if order(c)[0] == 1)}")
    return 0


def read_known(path):
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as f:
        return {line.split()[0] for line in f if line.strip() and not line.startswith("#")}


def command_check(args):
    """The quick subset as a test: a run not on the known-wrong list must be right (or an honest
    failure); runs on the list that are now right are listed, to be taken off it."""
    xlhost, addin = build_paths(args)
    todo = plan(args, subset=True)
    known = read_known(args.known)
    results = execute(todo, xlhost, addin, args.jobs, args.timeout, progress=False)
    bad = [r for r in results if r["verdict"] not in GOOD and r["id"] not in known]
    mended = [r for r in results if r["verdict"] in GOOD and r["id"] in known]
    for r in mended:
        print(f"now {r['verdict']} (take it off {os.path.basename(args.known)}): {r['id']}")
    for r in bad:
        print(f"FAILED {r['id']}: {r['verdict']}, code {r['code']} {r['message']!r}, f {r['objective']!r}"
              f"{', ' + r['detail'] if r.get('detail') else ''}")
    print(f"{len(results)} runs: {len(results) - len(bad)} as expected, {len(bad)} not; "
          f"{sum(1 for r in results if r['id'] in known)} on the known-wrong list, {len(mended)} of them now right")
    return 1 if bad else 0


def command_update_known(args):
    todo = plan(args, subset=True)
    if args.results:
        # The subset's runs as a sweep of the same build judged them.
        swept = read_results(args.results)
        missing = [run_id for run_id, *_ in todo if run_id not in swept]
        if missing:
            sys.exit(f"{args.results} lacks {len(missing)} runs of the subset (first: {missing[0]})")
        results = [swept[run_id] for run_id, *_ in todo]
    else:
        xlhost, addin = build_paths(args)
        results = execute(todo, xlhost, addin, args.jobs, args.timeout)
    wrong = sorted((r["id"], r["verdict"]) for r in results if r["verdict"] not in GOOD)
    with open(args.known, "w", encoding="utf-8") as f:
        f.write("# Runs of the quick subset that are known not to be right, written by\n"
                "# `bench/proving/proving.py update-known`: run id, then its verdict. The list may only shrink.\n")
        for run_id, verdict in wrong:
            f.write(f"{run_id}\t{verdict}\n")
    print(f"{len(wrong)} of {len(results)} subset runs not right; written to {args.known}")
    return 0


def command_list(args):
    todo = plan(args)
    for run_id, *_ in todo:
        print(run_id)
    print(f"{len(todo)} runs", file=sys.stderr)
    return 0


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)

    def with_build(p):
        p.add_argument("--build", default=os.path.join(ROOT, "build", "release"),
                       help="a release build directory holding bin/xlhost and bin/Ambrel32.xll")
        p.add_argument("--xlhost", help="xlhost to run (default: BUILD/bin/xlhost)")
        p.add_argument("--addin", help="Ambrel32.xll to register (default: BUILD/bin/Ambrel32.xll)")
        p.add_argument("-j", "--jobs", type=int, default=6)
        p.add_argument("--family", help="comma-separated families (default: all)")
        p.add_argument("--match", help="only runs whose id matches this regular expression")

    p = sub.add_parser("run", help="run the sweep (or --subset) and write a result file")
    with_build(p)
    p.add_argument("--timeout", type=float, default=20.0, help="seconds a run may take (default 20)")
    p.add_argument("--out", default="proving-results.jsonl")
    p.add_argument("--subset", action="store_true", help="only the quick subset's runs")
    p.set_defaults(func=command_run)
    p = sub.add_parser("compare", help="runs whose verdict changed between two result files")
    p.add_argument("before")
    p.add_argument("after")
    p.set_defaults(func=command_compare)
    for name, func, text in (("check", command_check, "the quick subset as a test"),
                             ("update-known", command_update_known, "rewrite the known-wrong list from this build")):
        p = sub.add_parser(name, help=text)
        with_build(p)
        p.add_argument("--timeout", type=float, default=30.0, help="seconds a run may take (default 30)")
        p.add_argument("--known", required=True, help="the known-wrong list")
        p.add_argument("--shard", help="K/N: only every N-th run, from the K-th")
        if name == "update-known":
            p.add_argument("--results", help="take the verdicts from this result file of a sweep instead of solving")
        p.set_defaults(func=func)
    p = sub.add_parser("list", help="print the run ids")
    p.add_argument("--family")
    p.add_argument("--match")
    p.add_argument("--subset", action="store_true")
    p.set_defaults(func=command_list)
    args = ap.parse_args(argv)
    return args.func(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
