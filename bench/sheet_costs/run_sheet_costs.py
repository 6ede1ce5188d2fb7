#!/usr/bin/python3
"""What formulas sharing a large precedent and reads over a whole sheet cost, through `xlhost run`.

    bench/sheet_costs/run_sheet_costs.py [--xlhost PATH] [--timeout S] [--repeat N] [--only shared|reads|long]

Cases, each written here as object lines:
- "COUNT($A:$A)+ROW() xN": J1:JN filled with =COUNT($A:$A)+ROW() (column A empty), A1 edited,
  J1:JN cleared; N = 16,384, 32,768, 65,536.
- "B1/SUM($B:$B) xN": B1:BN = 2, C1:CN filled with =B1/SUM($B:$B), B1 edited, C1:CN cleared.
- "100 references xN": a formula of 50 fixed and 50 moving references in J1 copied to N cells of
  column J, on its own sheet and on a new sheet; N = 131,072, 262,144, 524,288 (the memory that
  each formula's links take).
- whole-sheet reads on a sheet holding only A1 and XFD1048576: HasFormula, HasArray,
  ClearComments, a NumberFormat read, a Value read and a Formula read of Range("A:XFD").

A step's cost is the processor time (user + system, read with wait4) of the run that ends with it
less that of the run that stops before it, so the start of xlhost and the set-up are not counted;
peak memory is the run's maximum resident set. Work in proportion to the formulas keeps the cost
of a step near double when N doubles; work in proportion to their square, four times. A run past
--timeout is stopped and shown as "> S". A read that is refused shows "refused".
"""
import argparse
import os
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "bench", "io"))
from run_io import measure_peak  # noqa: E402


def run(xlhost, lines, registry, timeout, repeat=1):
    """(processor seconds, peak MiB, return code, stderr) of one run of the lines (the median of
    `repeat` runs), or seconds None when it ran past the timeout."""
    runs = [run_once(xlhost, lines, registry, timeout) for _ in range(repeat)]
    times = sorted(r[0] for r in runs if r[0] is not None)
    if len(times) < len(runs):
        return (None,) + runs[0][1:]
    return (times[len(times) // 2],) + runs[0][1:]


def run_once(xlhost, lines, registry, timeout):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("".join(line + "\n" for line in lines))
        script = f.name
    try:
        rc, _, err, wall, peak_kib, seconds = measure_peak(
            [xlhost, "run", os.path.join(ROOT, "examples", "empty.xlsx"), script, "--registry", registry], timeout)
        # measure_peak kills a run at its timeout: only then does the wall time pass it.
        return (None if wall > timeout else seconds), peak_kib / 1024, rc, err
    finally:
        os.unlink(script)


def steps_of_shared(n):
    return ("COUNT($A:$A)+ROW() x%d" % n, [], [
        ("fill", [f'Range("J1:J{n}").Formula = "=COUNT($A:$A)+ROW()"']),
        ("edit", ['Range("A1").Value = 5']),
        ("clear", [f'Range("J1:J{n}").ClearContents'])])


def steps_of_share(n):
    return ("B1/SUM($B:$B) x%d" % n, [f'Range("B1:B{n}").Value = 2'], [
        ("fill", [f'Range("C1:C{n}").Formula = "=B1/SUM($B:$B)"']),
        ("edit", ['Range("B1").Value = 3']),
        ("clear", [f'Range("C1:C{n}").ClearContents'])])


LONG_FORMULA = "=" + "+".join([f"$A${i}" for i in range(1, 51)] + [f"B{i}" for i in range(1, 51)])


def steps_of_long(n, other):
    setup = ['Range("J1").Formula = "%s"' % LONG_FORMULA] + (["Worksheets.Add"] if other else [])
    where = 'Worksheets("Sheet2")' if other else 'Worksheets("Sheet1")'
    return ("100 references x%d%s" % (n, " to another sheet" if other else ""), setup, [
        ("copy", [f'Worksheets("Sheet1").Range("J1").Copy {where}.Range("J1:J{n}")'])])


WHOLE_SHEET = ['Range("A1").Value = 1', 'Range("XFD1048576").Value = 9']
READS = [("HasFormula", 'x = Range("A:XFD").HasFormula'), ("HasArray", 'x = Range("A:XFD").HasArray'),
         ("ClearComments", 'Range("A:XFD").ClearComments'), ("NumberFormat", 'x = Range("A:XFD").NumberFormat'),
         ("Value", 'x = Range("A:XFD").Value'), ("Formula", 'x = Range("A:XFD").Formula')]


def show(seconds, timeout):
    return "> %d" % timeout if seconds is None else "%.2f" % seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--xlhost", default=os.path.join(ROOT, "build", "release", "bin", "xlhost"))
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--repeat", type=int, default=3, help="runs per measurement; the median is taken")
    parser.add_argument("--only", choices=["shared", "reads", "long"], help="run one group of cases")
    args = parser.parse_args()
    folder = tempfile.TemporaryDirectory()
    registry = os.path.join(folder.name, "registry.txt")  # empty: no add-in is loaded

    if args.only in (None, "shared", "long"):
        print("case\tstep\tseconds\tpeak MiB")
        cases = []
        if args.only != "long":
            cases += [steps_of_shared(n) for n in (16384, 32768, 65536)] + [steps_of_share(n) for n in (16384, 32768, 65536)]
        if args.only != "shared":
            cases += [steps_of_long(n, other) for n in (131072, 262144, 524288) for other in (False, True)]
        for name, setup, steps in cases:
            lines = list(setup)
            before, _, _, _ = run(args.xlhost, lines, registry, args.timeout, args.repeat)
            for step, step_lines in steps:
                lines += step_lines
                seconds, peak, _, _ = run(args.xlhost, lines, registry, args.timeout, args.repeat)
                cost = None if seconds is None or before is None else max(0.0, seconds - before)
                print(f"{name}\t{step}\t{show(cost, args.timeout)}\t{peak:.0f}", flush=True)
                before = seconds
                if seconds is None:
                    break
    if args.only in (None, "reads"):
        print("whole-sheet read\tseconds\tpeak MiB\tanswer")
        before, _, _, _ = run(args.xlhost, WHOLE_SHEET, registry, args.timeout, args.repeat)
        for name, line in READS:
            seconds, peak, rc, err = run(args.xlhost, WHOLE_SHEET + [line], registry, args.timeout, args.repeat)
            cost = None if seconds is None else max(0.0, seconds - before)
            answer = "done" if rc == 0 else ("refused" if "cells, more than" in err else err.strip()[-60:])
            print(f"{name}\t{show(cost, args.timeout)}\t{peak:.0f}\t{answer if seconds is not None else ''}", flush=True)


if __name__ == "__main__":
    main()
