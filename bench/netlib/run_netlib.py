#!/usr/bin/python3
"""Netlib LPs solved through the whole road, beside GLPK.

For each problem of the Netlib folder (by default tests/data/netlib, the copies the engine tests
read too), this
  1. turns the MPS file into a workbook with mps_to_workbook (rows as SUMPRODUCT formulas over the
     variable cells, the model in the sheet's hidden solver_ names with one constraint per row and
     per bounded column as the add-in's dialog writes a model built row by row — or, with --runs,
     one per run of consecutive rows of a kind —, the simplex engine chosen, iteration limit 10^6,
     time limit 3600 s);
  2. solves it with `xlhost solve BOOK`, the add-in registered in a registry of its own, and times
     the whole command (wall clock, median of --repeat runs);
  3. checks the objective against the published optimum to 1e-7 relative;
  4. reports the engine's own time, measured in-process by bench_netlib_engine (the simplex engine
     on the same MPS file through the fake engine host, median of repeated runs);
  5. runs GLPK on the same MPS file: its simplex in-process as glpsol runs it (bench_netlib_glpk,
     when built: scaling, advanced basis, primal simplex, median of repeated runs), the time
     glpsol reports itself ("Time used", 0.1 s resolution) and glpsol's whole-command wall time
     (--freemps, or --mps for a file only fixed format reads; median of --repeat runs);
  6. reports the ratio of the two whole commands, xlhost solve against glpsol, measured side by
     side in the same run, per problem and its median over the problems solved; and the ratio of
     their processor times (user + system) in the same runs, which the machine's other load
     disturbs less than the wall times.

    bench/netlib/run_netlib.py [--build DIR] [--data DIR] [--work DIR] [--repeat N] [--runs] [PROBLEM ...]

Problems over the engine's 200 columns reach the engine through xlhost's direct Solve road, which
installs no begin-of-solve check (the dialog and macro roads do, and answer 8 before the engine
runs): the engine itself refuses them at set-up, Solve answers 8 ("The problem is too large for
Solver to handle.") and the cells keep their values. They are reported as "too large".
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))), "mps"))
import road  # noqa: E402

# Published optimal objective values of the Netlib LP collection (minimisation).
OPTIMA = {
    "afiro": -464.7531429, "sc50a": -64.57507706, "sc50b": -70, "kb2": -1749.90013,
    "adlittle": 225494.9632, "blend": -30.81214985, "share2b": -415.7322407, "sc105": -52.20206121,
    "stocfor1": -41131.97622, "recipe": -266.616, "scagr7": -2331389.824, "boeing2": -315.018728,
    "israel": -896644.8219, "vtpbase": 129831.4625, "share1b": -76589.31858,
}
ENGINE_COLUMN_LIMIT = 200
TOLERANCE = 1e-7


def engine_times(build, program, files):
    """name -> (status, objective, seconds) from an in-process bench program; {} when not built."""
    exe = os.path.join(build, "bin", program)
    if not os.path.exists(exe):
        return {}
    p = subprocess.run([exe] + files, capture_output=True, text=True)
    out = {}
    for line in p.stdout.splitlines():
        f = line.split("\t")
        if len(f) >= 4 and f[1] != "error":
            out[f[0]] = (int(f[1]), float(f[2]), float(f[3]))
    return out


def side_by_side(build, registry, book, mps, repeat, timeout):
    """xlhost solve and glpsol run in turn, `repeat` times each, so that both meet the same load of a
    shared machine; the last results and each command's median wall and processor times."""
    walls, g_walls, cpus, g_cpus = [], [], [], []
    for _ in range(max(1, repeat)):
        result, value, wall, p, cpu = road.xlhost_solve_timed(build, registry, book, 1, timeout)
        g_status, g_value, g_used, g_wall, g_cpu = road.glpsol_timed(mps, 1, timeout)
        walls.append(wall)
        g_walls.append(g_wall)
        cpus.append(cpu)
        g_cpus.append(g_cpu)
        if p is None:
            break
    med = statistics.median
    return (result, value, med(walls), p, g_status, g_value, g_used, med(g_walls), med(cpus), med(g_cpus))


def main():
    ap = road.bench_arguments(__doc__, "netlib", "Netlib")
    ap.add_argument("--repeat", type=int, default=3, help="runs of each whole command (median)")
    ap.add_argument("--timeout", type=float, default=900, help="seconds allowed to one command")
    ap.add_argument("--runs", action="store_true",
                    help="one model constraint per run of consecutive rows of a kind instead of one per row")
    ap.add_argument("problems", nargs="*", help="problem names (default: every file of --data)")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    road.check_build(build, ("xlhost", "mps_to_workbook", "bench_netlib_engine", "Ambrel32.xll"))
    if not shutil.which("glpsol"):
        sys.exit("run_netlib: glpsol missing (Debian's glpk-utils)")
    names = args.problems or sorted(f[:-4] for f in os.listdir(args.data) if f.endswith(".mps"))
    files = [os.path.join(args.data, n + ".mps") for n in names]
    for f in files:
        if not os.path.exists(f):
            sys.exit(f"run_netlib: no file {f}")

    work = args.work or tempfile.mkdtemp(prefix="netlib-")
    os.makedirs(work, exist_ok=True)
    registry = road.register(build, work)
    engine = engine_times(build, "bench_netlib_engine", files)
    glpk = engine_times(build, "bench_netlib_glpk", files)
    header = ("problem", "rows x cols", "result", "objective", "rel. error", "check", "engine ms", "GLPK simplex ms",
              "xlhost ms", "glpsol 'Time used' s", "glpsol ms", "xlhost / glpsol", "CPU ratio")
    rows, failures, ratios, cpu_ratios = [], 0, [], []
    layout = [] if args.runs else ["--constraint-per-row"]
    for name, mps in zip(names, files):
        book = os.path.join(work, name + ".xlsx")
        sizes = road.convert(build, mps, book, ["--iterations", "1000000", "--seconds", "3600"] + layout)
        if isinstance(sizes, str):
            rows.append((name, "-", "-", sizes, "-", "FAIL", "-", "-", "-", "-", "-", "-", "-"))
            failures += 1
            continue
        cols, nrows, _ = sizes
        result, value, wall, p, g_status, g_value, g_used, g_wall, cpu, g_cpu = side_by_side(
            build, registry, book, mps, args.repeat, args.timeout)
        optimum = OPTIMA.get(name)
        e = engine.get(name)
        err = None
        if cols > ENGINE_COLUMN_LIMIT:
            check = "too large" if result == 8 else "UNEXPECTED"
        elif result == 0 and value is not None and optimum is not None:
            err = road.relative_error(value, optimum)
            check = "ok" if err <= TOLERANCE else "WRONG"
        else:
            check = "FAIL"
        if check not in ("ok", "too large"):
            failures += 1
            if p is not None:
                sys.stderr.write(f"{name}: xlhost said:\n{p.stdout}{p.stderr}\n")
        if g_value is not None and optimum is not None and road.relative_error(g_value, optimum) > TOLERANCE:
            sys.stderr.write(f"{name}: glpsol's objective {g_value} differs from the published {optimum}\n")
        ms = lambda s: None if s is None else 1000 * s
        engine_ms = None if e is None or e[0] == 8 else ms(e[2])
        glpk_ms = ms(glpk[name][2]) if name in glpk and glpk[name][0] == 0 else None
        ratio = wall / g_wall if check == "ok" and g_wall else None
        cpu_ratio = cpu / g_cpu if ratio is not None and g_cpu else None
        if ratio is not None:
            ratios.append(ratio)
        if cpu_ratio is not None:
            cpu_ratios.append(cpu_ratio)
        rows.append((name, f"{nrows} x {cols}", str(result), road.fmt(value, ".10g"), road.fmt(err, ".1e"), check,
                     road.fmt(engine_ms, ".3f"), road.fmt(glpk_ms, ".3f"), road.fmt(ms(wall), ".1f"),
                     road.fmt(g_used, ".1f"), road.fmt(ms(g_wall), ".1f"), road.fmt(ratio, ".2f"),
                     road.fmt(cpu_ratio, ".2f")))

    road.print_table(header, rows)
    if ratios:
        print(f"\nxlhost solve / glpsol, whole commands side by side: median {statistics.median(ratios):.2f} over "
              f"{len(ratios)} problems solved (min {min(ratios):.2f}, max {max(ratios):.2f}); layout: "
              f"{'one constraint per run of rows' if args.runs else 'one constraint per row'}")
    if cpu_ratios:
        print(f"processor time (user + system) of the same runs, xlhost solve / glpsol: median "
              f"{statistics.median(cpu_ratios):.2f} (min {min(cpu_ratios):.2f}, max {max(cpu_ratios):.2f})")
    print(f"\nengine ms: the simplex engine in-process (bench_netlib_engine, median of repeated runs); GLPK simplex "
          f"ms: GLPK's scaling, advanced basis and primal simplex in-process (bench_netlib_glpk); xlhost ms: "
          f"`xlhost solve` wall time, median of {args.repeat}; glpsol 'Time used': GLPK's own report (0.1 s "
          f"resolution); glpsol ms: glpsol's wall time, median of {args.repeat}; CPU ratio: the two commands' processor "
          f"times (user + system, median of the same runs), less disturbed by the machine's other load than "
          f"the wall times. Rows exclude the objective.")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
