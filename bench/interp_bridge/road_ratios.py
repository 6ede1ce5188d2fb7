#!/usr/bin/env python3
"""The two speed figures of the solve roads, side by side in one run:

- the interpreter road against the recalculation road on the chained Rosenbrock function of 100
  and 200 variables and a dense quadratic of 200 (bench_interp_bridge): one engine iteration's
  derivatives (Derivatives/*: every row's value and gradient at a new point) and a whole GRG solve
  (GrgSolve/*), each time through the cells over the time on the interpreter road, and the median
  over the three models;
- the recalculation of a dense model against a plain loop over double arrays (bench_recalc:
  DenseModel/n over PlainLoop/n, ns per term), and the median over the sizes.

Each benchmark runs with repetitions and its median CPU time is taken, so that a loaded machine
disturbs both sides of a ratio alike.

    bench/interp_bridge/road_ratios.py [BUILD_BIN_DIR] [--repetitions N]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


def run(binary, pattern, repetitions):
    command = [binary, "--benchmark_filter=" + pattern, "--benchmark_format=json"]
    if repetitions > 1:
        command += ["--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true"]
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if repetitions <= 1 or b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b
    return medians


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["cpu_time"] * scale


def ratio_table(title, rows, medians):
    print(title)
    print("  %-28s %14s %14s %9s" % ("model", "cells", "interpreter", "ratio"))
    ratios = []
    for label, cells, interp in rows:
        c, i = medians.get(cells), medians.get(interp)
        if not c or not i:
            print("  %-28s missing" % label)
            continue
        r = seconds(c) / seconds(i)
        ratios.append(r)
        print("  %-28s %11.3f ms %11.3f ms %8.1fx" % (label, seconds(c) * 1e3, seconds(i) * 1e3, r))
    if ratios:
        print("  median ratio: %.1fx" % statistics.median(ratios))
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin", nargs="?", default=os.path.join(os.path.dirname(__file__), "../../build/release/bin"))
    parser.add_argument("--repetitions", type=int, default=5)
    a = parser.parse_args()
    bridge = os.path.join(a.bin, "bench_interp_bridge")
    recalc = os.path.join(a.bin, "bench_recalc")
    models = [("Rosenbrock 100", "rosenbrock", 100), ("Rosenbrock 200", "rosenbrock", 200),
              ("dense quadratic 200", "quadratic", 200)]
    derivatives = run(bridge, "Derivatives/", a.repetitions)
    ratio_table("One iteration's derivatives (value and gradient of every row at a new point)",
                [(label, "Derivatives/%s_cells/%d" % (m, n), "Derivatives/%s_interpreter/%d" % (m, n))
                 for label, m, n in models], derivatives)
    solves = run(bridge, "GrgSolve/(cells|interpreter|quadratic_cells|quadratic_interpreter)/(100|200)/", 1)
    ratio_table("A whole GRG solve (one run each)",
                [("Rosenbrock 100", "GrgSolve/cells/100/iterations:1", "GrgSolve/interpreter/100/iterations:1"),
                 ("Rosenbrock 200", "GrgSolve/cells/200/iterations:1", "GrgSolve/interpreter/200/iterations:1"),
                 ("dense quadratic 200", "GrgSolve/quadratic_cells/200/iterations:1",
                  "GrgSolve/quadratic_interpreter/200/iterations:1")], solves)
    dense = run(recalc, "DenseModel|PlainLoop", a.repetitions)
    print("Recalculation of the dense model against a plain loop (ns per term)")
    print("  %-8s %12s %12s %9s" % ("n", "recalc", "plain loop", "ratio"))
    ratios = []
    for n in (200, 400, 800):
        d, p = dense.get("DenseModel/%d" % n), dense.get("PlainLoop/%d" % n)
        if not d or not p:
            continue
        r = d["ns_per_term"] / p["ns_per_term"]
        ratios.append(r)
        print("  %-8d %12.3f %12.3f %8.1fx" % (n, d["ns_per_term"] * 1e9, p["ns_per_term"] * 1e9, r))
    if ratios:
        print("  median ratio: %.1fx" % statistics.median(ratios))
    return 0


if __name__ == "__main__":
    sys.exit(main())
