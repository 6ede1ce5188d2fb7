#!/usr/bin/python3
"""Netlib LPs through xlhost on the interpreter road against the recalculation road, side by side.

For each problem of the Netlib folder (by default tests/data/netlib) within the simplex engine's 200
columns, the MPS file becomes a workbook twice with mps_to_workbook (rows as SUMPRODUCT formulas
over the variable cells), once with solver_int 1, solver_mda 1, solver_dia 2 (the interpreter
builds the model and answers the engine's callbacks) and once with solver_int 2, solver_dia 1 (every
trial point written into the cells and recalculated). `xlhost solve` runs on the two in turn,
--repeat times each, so that both meet the same load of a shared machine; the table gives each
road's result, relative error against the published optimum, median wall and processor times (the
processor time is less disturbed by what else the machine runs) and the ratios.

With --baseline DIR (the release build of an earlier commit), the interpreter road of that build
runs in the same turns on the same workbooks, and the table adds its times and its ratio to this
build's interpreter road: a before and after under one load.

    bench/interp_bridge/run_netlib_roads.py [--build DIR] [--baseline DIR] [--data DIR] [--repeat N] [PROBLEM ...]
"""
import argparse
import os
import statistics
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
BENCH = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
sys.path.insert(0, os.path.join(BENCH, "mps"))
sys.path.insert(0, os.path.join(BENCH, "netlib"))
import road  # noqa: E402
from run_netlib import ENGINE_COLUMN_LIMIT, OPTIMA, TOLERANCE  # noqa: E402

ROADS = {
    "interpreter": ["solver_int=1", "solver_mda=1", "solver_dia=2"],
    "recalculation": ["solver_int=2", "solver_mda=1", "solver_dia=1"],
}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(road.REPO, "build", "release"), help="release build folder")
    ap.add_argument("--baseline", help="release build folder of an earlier commit, whose interpreter road runs beside")
    ap.add_argument("--data", default=road.default_data("netlib"), help="folder of the Netlib MPS files")
    ap.add_argument("--repeat", type=int, default=3, help="runs of each road (median)")
    ap.add_argument("--timeout", type=float, default=900, help="seconds allowed to one command")
    ap.add_argument("problems", nargs="*", help="problem names (default: every file of --data)")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    road.check_build(build, ("xlhost", "mps_to_workbook", "Ambrel32.xll"))
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    if baseline:
        road.check_build(baseline, ("xlhost", "Ambrel32.xll"))
    names = args.problems or sorted(f[:-4] for f in os.listdir(args.data) if f.endswith(".mps"))
    header = ("problem", "rows x cols", "interp result", "interp rel. error", "interp ms", "interp cpu ms",
              "recalc result", "recalc rel. error", "recalc ms", "recalc cpu ms", "recalc / interp")
    if baseline:
        header += ("baseline interp ms", "baseline interp cpu ms", "baseline / interp")
    rows, ratios, cpu_ratios, gains, cpu_gains, failures = [], [], [], [], [], 0
    with tempfile.TemporaryDirectory(prefix="netlib-roads-") as work:
        registry = road.register(build, work)
        baseline_registry = None
        if baseline:
            os.makedirs(os.path.join(work, "baseline"))
            baseline_registry = road.register(baseline, os.path.join(work, "baseline"))
        for name in names:
            mps = os.path.join(args.data, name + ".mps")
            books, sizes = {}, None
            for label, settings in ROADS.items():
                books[label] = os.path.join(work, f"{name}-{label}.xlsx")
                options = ["--iterations", "1000000", "--seconds", "3600", "--constraint-per-row"]
                for s in settings:
                    options += ["--set", s]
                sizes = road.convert(build, mps, books[label], options)
                if isinstance(sizes, str):
                    break
            if isinstance(sizes, str):
                rows.append((name, "-", sizes) + ("-",) * (len(header) - 3))
                failures += 1
                continue
            cols, nrows, _ = sizes
            if cols > ENGINE_COLUMN_LIMIT:
                continue
            # Each turn runs every road once, so that all of them meet the same load.
            turns = [(label, build, registry, books[label]) for label in ROADS]
            if baseline:
                turns.append(("baseline", baseline, baseline_registry, books["interpreter"]))
            walls = {label: [] for label, *_ in turns}
            cpus = {label: [] for label, *_ in turns}
            last = {}
            for _ in range(max(1, args.repeat)):
                for label, folder, reg, book in turns:
                    result, value, wall, p, cpu = road.xlhost_solve_timed(folder, reg, book, 1, args.timeout)
                    walls[label].append(wall)
                    cpus[label].append(cpu)
                    last[label] = (result, value)
            wall = {label: statistics.median(w) for label, w in walls.items()}
            cpu = {label: statistics.median(c) for label, c in cpus.items()}
            cells = []
            for label in ROADS:
                result, value = last[label]
                optimum = OPTIMA.get(name)
                err = road.relative_error(value, optimum) if value is not None and optimum is not None else None
                if result != 0 or err is None or err > TOLERANCE:
                    failures += 1
                cells += [result, road.fmt(err, ".1e"), road.fmt(1000 * wall[label], ".0f"),
                          road.fmt(1000 * cpu[label], ".0f")]
            ratio = wall["recalculation"] / wall["interpreter"]
            ratios.append(ratio)
            cpu_ratios.append(cpu["recalculation"] / cpu["interpreter"])
            cells.append(f"{ratio:.2f}")
            if baseline:
                if last["baseline"] != last["interpreter"]:
                    failures += 1  # the earlier build reached another result or objective
                gain = wall["baseline"] / wall["interpreter"]
                gains.append(gain)
                cpu_gains.append(cpu["baseline"] / cpu["interpreter"])
                cells += [road.fmt(1000 * wall["baseline"], ".0f"), road.fmt(1000 * cpu["baseline"], ".0f"),
                          f"{gain:.2f}"]
            rows.append((name, f"{nrows} x {cols}", *cells))
    road.print_table(header, rows)
    if ratios:
        print(f"\nmedian recalculation / interpreter: wall time {statistics.median(ratios):.2f}, "
              f"processor time {statistics.median(cpu_ratios):.2f} over {len(ratios)} problems")
    if gains:
        print(f"median baseline / this build on the interpreter road: wall time {statistics.median(gains):.2f}, "
              f"processor time {statistics.median(cpu_gains):.2f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
