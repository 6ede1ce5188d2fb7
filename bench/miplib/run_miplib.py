#!/usr/bin/python3
"""MIPLIB 3 problems solved through the whole road, beside CBC.

For each problem of the MIPLIB folder (by default tests/data/miplib), in turn, this
  1. turns the MPS file into a workbook with mps_to_workbook (integer columns as `int`
     constraints, bounds, ranges and the objective constant read as GLPK reads them) under fair
     settings: integer gap 0 (solver_tol), node and integer-solution limits off (10^9), iteration
     limit 10^9, the time cap (solver_tim, --cap seconds, 120 by default), and the integer aids
     (solver_dua, solver_scl, solver_pro, solver_ofx, solver_ibd, solver_phr) all on; --aids off
     turns them all off, --aids both runs the problem both ways;
  2. solves it with `xlhost solve BOOK` (the add-in registered in a registry of its own), timing
     the whole command, and checks the objective against the known optimum (1e-6 relative) with
     an optimal result (0, or 14 at the zero gap);
  3. runs `cbc FILE sec CAP ratio 0 allow 0 solve` on the same file with the same cap (CBC's
     default of no threads: one thread; Debian's coinor-cbc), timed the same way;
  4. with --road, also solves the model in-process (bench_miplib_road) for the solve's own time
     and the node (subproblem) count, which `xlhost solve` does not print; with --glpsol, also
     runs `glpsol --tmlim CAP`.

At the end it prints how many problems each solver finished at the known optimum within the cap
and, over the problems both finished, the median ratio of xlhost's time to CBC's: processor time
(user + system of the whole command), which the machine's other load disturbs least, and wall
time.

    bench/miplib/run_miplib.py [--build DIR] [--data DIR] [--work DIR] [--cap S] [--aids on|off|both]
                               [--road] [--glpsol] [PROBLEM ...]

The final gap is not reported by the add-in; a result of 10 (time limit) with the optimum's value
found means the optimum was not proved within the cap.
"""
import os
import re
import shutil
import statistics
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
    p, _ = road.run([exe, "--cap", str(cap), "--aids", str(aids), mps], timeout)
    if p is None:
        return None
    f = p.stdout.strip().split("\t")
    return (float(f[3]), int(f[4])) if len(f) >= 6 and f[1] != "error" else None


def cbc(mps, cap, timeout):
    """(status text, objective, wall seconds, processor seconds) of CBC on the file."""
    p, wall, cpu = road.run_timed(["cbc", mps, "sec", str(cap), "ratio", "0", "allow", "0", "solve", "quit"], timeout)
    if p is None:
        return "timeout", None, wall, cpu
    status = "optimal" if re.search(r"Result - Optimal solution found", p.stdout) else "other"
    if re.search(r"Result - Stopped on time", p.stdout):
        status = "time limit"
    value = re.search(r"Objective value:\s+([-+0-9.eE]+)", p.stdout)
    return status, road.number(value.group(1) if value else None), wall, cpu


def median_text(ratios):
    return f"{statistics.median(ratios):.2f}x" if ratios else "-"


def main():
    ap = road.bench_arguments(__doc__, "miplib", "MIPLIB")
    ap.add_argument("--cap", type=float, default=120, help="time cap per problem and solver, seconds")
    ap.add_argument("--aids", choices=("on", "off", "both"), default="on", help="the integer aids of xlhost's runs")
    ap.add_argument("--road", action="store_true", help="also time the solve in-process (bench_miplib_road)")
    ap.add_argument("--glpsol", action="store_true", help="also run glpsol under the same cap")
    ap.add_argument("problems", nargs="*", help="problem names (default: every file of --data)")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    road.check_build(build, ("xlhost", "mps_to_workbook", "Ambrel32.xll"))
    if not shutil.which("cbc"):
        sys.exit("run_miplib: cbc missing (Debian's coinor-cbc)")
    if args.glpsol and not shutil.which("glpsol"):
        sys.exit("run_miplib: glpsol missing (Debian's glpk-utils)")
    names = args.problems or sorted(f[:-4] for f in os.listdir(args.data) if f.endswith(".mps"))
    work = args.work or tempfile.mkdtemp(prefix="miplib-")
    os.makedirs(work, exist_ok=True)
    registry = road.register(build, work)
    timeout = 3 * args.cap + 60  # a command that overruns its cap this far is stopped
    fair = ["--integer-gap", "0", "--nodes", "1e9", "--integer-solutions", "1e9", "--iterations", "1e9",
            "--seconds", str(args.cap)]
    settings = {"on": (1,), "off": (0,), "both": (0, 1)}[args.aids]
    header = ["problem", "rows x cols (int)", "optimum"]
    for aids in settings:
        header.append(f"xlhost aids {'on' if aids else 'off'}: result / objective / cpu s / wall s"
                      + (" / road s, nodes" if args.road else ""))
    header.append("cbc: status / objective / cpu s / wall s")
    if args.glpsol:
        header.append("glpsol: status / objective / s")
    header.append("cpu ratio")
    rows = []
    finished = {aids: 0 for aids in settings}
    cbc_finished = 0
    cpu_ratios = {aids: [] for aids in settings}
    wall_ratios = {aids: [] for aids in settings}
    for name in names:
        mps = os.path.join(args.data, name + ".mps")
        optimum = OPTIMA.get(name)
        c = cbc(mps, args.cap, timeout)
        cbc_ok = solved(c[1], optimum) and c[0] == "optimal"
        cbc_finished += cbc_ok
        cells, ratio_cells = [], []
        size = "-"
        for aids in settings:
            book = os.path.join(work, f"{name}-aids{aids}.xlsx")
            setting = sum((["--set", f"{a}={aids}"] for a in AIDS), [])
            sizes = road.convert(build, mps, book, fair + setting)
            if isinstance(sizes, str):
                cells.append("convert failed: " + sizes)
                continue
            size = f"{sizes[1]} x {sizes[0]} ({sizes[2]})"
            result, value, wall, _, cpu = road.xlhost_solve_timed(build, registry, book, 1, timeout)
            ok = solved(value, optimum) and result in (0, 14)
            finished[aids] += ok
            text = f"{result} / {road.fmt(value, '.10g')}{' ok' if ok else ''} / {cpu:.2f} / {wall:.2f}"
            if args.road:
                inner = road_in_process(build, mps, args.cap, aids, timeout)
                text += " / " + ("-" if inner is None else f"{inner[0]:.2f}, {inner[1]}")
            cells.append(text)
            if ok and cbc_ok:
                cpu_ratios[aids].append(cpu / max(c[3], 1e-3))
                wall_ratios[aids].append(wall / max(c[2], 1e-3))
                ratio_cells.append(f"{cpu_ratios[aids][-1]:.2f}")
            else:
                ratio_cells.append("-")
        cells.append(f"{c[0]} / {road.fmt(c[1], '.10g')}{' ok' if cbc_ok else ''} / {c[3]:.2f} / {c[2]:.2f}")
        if args.glpsol:
            status, value, _, wall = road.glpsol(mps, 1, timeout, ["--tmlim", str(int(args.cap))])
            mark = " ok" if solved(value, optimum) and status == "optimal" else ""
            cells.append(f"{status} / {road.fmt(value, '.10g')}{mark} / {wall:.2f}")
        rows.append((name, size, road.fmt(optimum, ".10g"), *cells, " ".join(ratio_cells)))
        print(f"{name}: " + " | ".join(cells), file=sys.stderr, flush=True)
    road.print_table(header, rows)
    print(f"\ncpu s, wall s: processor time (user + system) and wall time of the whole command; cap {args.cap:g} s "
          f"for every solver. 'ok': the known optimum reached (1e-6 relative) with an optimal status (xlhost: "
          f"result 0 or 14).")
    print(f"cbc: {cbc_finished}/{len(names)} at the optimum within the cap")
    for aids in settings:
        label = "on" if aids else "off"
        print(f"xlhost aids {label}: {finished[aids]}/{len(names)} at the optimum within the cap; over the "
              f"{len(cpu_ratios[aids])} both finished, xlhost / cbc median {median_text(cpu_ratios[aids])} "
              f"(processor time), {median_text(wall_ratios[aids])} (wall time)")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
