#!/usr/bin/python3
"""Netlib LPs through xlhost on the interpreter road against the recalculation road, side by side.

For each problem of the Netlib folder (by default tests/data/netlib) within the simplex engine's 200
columns, the MPS file becomes a workbook twice with mps_to_workbook (rows as SUMPRODUCT formulas
over the variable cells), once with solver_int 1, solver_mda 1, solver_dia 2 (the interpreter
builds the model and answers the engine's callbacks) and once with solver_int 2, solver_dia 1 (every
trial point written into the cells and recalculated). `xlhost solve` runs on the two in turn,
--repeat times each, so that both meet the same load of a shared machine; the table gives each
road's result, relative error against the published optimum, median wall time and the ratio.

    bench/interp_bridge/run_netlib_roads.py [--build DIR] [--data DIR] [--repeat N] [PROBLEM ...]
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
    ap.add_argument("--data", default=road.default_data("netlib"), help="folder of the Netlib MPS files")
    ap.add_argument("--repeat", type=int, default=3, help="runs of each road (median)")
    ap.add_argument("--timeout", type=float, default=900, help="seconds allowed to one command")
    ap.add_argument("problems", nargs="*", help="problem names (default: every file of --data)")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    road.check_build(build, ("xlhost", "mps_to_workbook", "Ambrel32.xll"))
    names = args.problems or sorted(f[:-4] for f in os.listdir(args.data) if f.endswith(".mps"))
    header = ("problem", "rows x cols", "interp result", "interp rel. error", "interp ms", "recalc result",
              "recalc rel. error", "recalc ms", "recalc / interp")
    rows, ratios, failures = [], [], 0
    with tempfile.TemporaryDirectory(prefix="netlib-roads-") as work:
        registry = road.register(build, work)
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
                rows.append((name, "-", sizes) + ("-",) * 6)
                failures += 1
                continue
            cols, nrows, _ = sizes
            if cols > ENGINE_COLUMN_LIMIT:
                continue
            walls = {label: [] for label in ROADS}
            last = {}
            for _ in range(max(1, args.repeat)):
                for label in ROADS:
                    result, value, wall, p = road.xlhost_solve(build, registry, books[label], 1, args.timeout)
                    walls[label].append(wall)
                    last[label] = (result, value)
            cells = []
            for label in ROADS:
                result, value = last[label]
                optimum = OPTIMA.get(name)
                err = road.relative_error(value, optimum) if value is not None and optimum is not None else None
                if result != 0 or err is None or err > TOLERANCE:
                    failures += 1
                cells += [result, road.fmt(err, ".1e"), road.fmt(1000 * statistics.median(walls[label]), ".0f")]
            ratio = statistics.median(walls["recalculation"]) / statistics.median(walls["interpreter"])
            ratios.append(ratio)
            rows.append((name, f"{nrows} x {cols}", *cells, f"{ratio:.2f}"))
    road.print_table(header, rows)
    if ratios:
        print(f"\nmedian recalculation / interpreter wall time: {statistics.median(ratios):.2f} over {len(ratios)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
