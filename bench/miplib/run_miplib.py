#!/usr/bin/python3
"""MIPLIB 3 problems solved through the whole road, beside GLPK and CBC.

For each problem of the MIPLIB folder (by default tests/data/miplib), this
  1. turns the MPS file into a workbook with mps_to_workbook (integer columns as `int`
     constraints, bounds, ranges and the objective constant read as GLPK reads them) under fair
     settings: integer gap 0 (solver_tol), node and integer-solution limits off (10^9), iteration
     limit 10^9, and the time cap (solver_tim, --cap seconds, 120 by default);
  2. solves it with `xlhost solve BOOK` (the add-in registered in a registry of its own), once with
     the integer aids off and once with them on (solver_dua, solver_scl, solver_pro, solver_ofx,
     solver_ibd, solver_phr all 0, then all 1), timing the whole command;
  3. checks the objective against the known optimum (1e-6 relative) and reports the result code;
     bench_miplib_road (when built) solves the same model in-process through the solve road for
     the solve's own time and the node (subproblem) count, which `xlhost solve` does not print;
  4. runs `glpsol --tmlim CAP` and `cbc FILE sec CAP` (when Debian's coinor-cbc is installed) on
     the same file with the same cap, reporting their status, objective and wall time.

    bench/miplib/run_miplib.py [--build DIR] [--data DIR] [--work DIR] [--cap S] [PROBLEM ...]

The final gap is not reported by the add-in; a result of 10 (time limit) with the optimum's value
found means the optimum was not proved within the cap. A result of 13 means the run driver of
this build has no branch and bound.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))), "mps"))
import road  # noqa: E402

# Known optimal objective values (MIPLIB 3).
OPTIMA = {
    "flugpl": 1201500, "p0033": 3089, "stein27": 18, "lseu": 1120, "pk1": 11, "enigma": 0,
    "bell5": 8966406.49, "noswot": -41, "bell3a": 878430.32, "egout": 568.1007, "mas76": 40005.054,
    "misc03": 3360, "rgn": 82.1999992, "gt2": 21166,
}
AIDS = ("solver_dua", "solver_scl", "solver_pro", "solver_ofx", "solver_ibd", "solver_phr")
TOLERANCE = 1e-6


def solved(value, optimum):
    return value is not None and optimum is not None and road.relative_error(value, optimum) <= TOLERANCE


def road_in_process(build, mps, cap, aids, timeout):
    """(seconds, nodes) of bench_miplib_road on one file, or None."""
    exe = os.path.join(build, "bin", "bench_miplib_road")
    if not os.path.exists(exe):
        return None
    try:
        p = subprocess.run([exe, "--cap", str(cap), "--aids", str(aids), mps], capture_output=True, text=True,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    f = p.stdout.strip().split("\t")
    return (float(f[3]), int(f[4])) if len(f) >= 6 and f[1] != "error" else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(road.REPO, "build", "release"), help="release build folder")
    ap.add_argument("--data", default=road.default_data("miplib"), help="folder of the MIPLIB MPS files")
    ap.add_argument("--work", help="folder for the workbooks (default: a temporary folder, removed)")
    ap.add_argument("--cap", type=float, default=120, help="time cap per problem and solver, seconds")
    ap.add_argument("problems", nargs="*", help="problem names (default: every file of --data)")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    road.check_build(build, ("xlhost", "mps_to_workbook", "Ambrel32.xll"))
    if not shutil.which("glpsol"):
        sys.exit("run_miplib: glpsol missing (Debian's glpk-utils)")
    names = args.problems or sorted(f[:-4] for f in os.listdir(args.data) if f.endswith(".mps"))
    work = args.work or tempfile.mkdtemp(prefix="miplib-")
    os.makedirs(work, exist_ok=True)
    registry = road.register(build, work)
    timeout = 3 * args.cap + 60  # a command that overruns its cap this far is stopped
    fair = ["--integer-gap", "0", "--nodes", "1e9", "--integer-solutions", "1e9", "--iterations", "1e9",
            "--seconds", str(args.cap)]
    header = ("problem", "rows x cols (int)", "optimum", "aids off: result / objective / s / road s, nodes",
              "aids on: result / objective / s / road s, nodes", "glpsol: status / objective / s",
              "cbc: status / objective / s")
    rows = []
    for name in names:
        mps = os.path.join(args.data, name + ".mps")
        optimum = OPTIMA.get(name)
        cells = []
        size = "-"
        for aids in (0, 1):
            book = os.path.join(work, f"{name}-aids{aids}.xlsx")
            setting = sum((["--set", f"{a}={aids}"] for a in AIDS), [])
            sizes = road.convert(build, mps, book, fair + setting)
            if isinstance(sizes, str):
                cells.append("convert failed: " + sizes)
                continue
            size = f"{sizes[1]} x {sizes[0]} ({sizes[2]})"
            result, value, wall, _ = road.xlhost_solve(build, registry, book, 1, timeout)
            mark = " ok" if solved(value, optimum) and result in (0, 14) else ""
            inner = road_in_process(build, mps, args.cap, aids, timeout)
            inner_text = "-" if inner is None else f"{inner[0]:.2f}, {inner[1]}"
            cells.append(f"{result} / {road.fmt(value, '.10g')}{mark} / {wall:.2f} / {inner_text}")
        status, value, _, wall = road.glpsol(mps, 1, timeout, ["--tmlim", str(int(args.cap))])
        mark = " ok" if solved(value, optimum) and status == "optimal" else ""
        cells.append(f"{status} / {road.fmt(value, '.10g')}{mark} / {wall:.2f}")
        c = road.cbc(mps, args.cap, timeout)
        if c is None:
            cells.append("not installed")
        else:
            mark = " ok" if solved(c[1], optimum) and c[0] == "optimal" else ""
            cells.append(f"{c[0]} / {road.fmt(c[1], '.10g')}{mark} / {c[2]:.2f}")
        rows.append((name, size, road.fmt(optimum, ".10g"), *cells))
    road.print_table(header, rows)
    print(f"\ns: wall time of the whole command; road s, nodes: the solve in-process (bench_miplib_road) and its "
          f"subproblem count; cap {args.cap:g} s for every solver. 'ok': the known optimum reached (1e-6 "
          f"relative) with an optimal status (xlhost: result 0 or 14).")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
