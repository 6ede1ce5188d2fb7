#!/usr/bin/python3
"""One macro line of a megabyte through `xlhost run`, side by side with a small line.

    bench/macro/run_long_line.py [--build DIR] [--repeat N] [--size BYTES]

Each case is a script of one object line, written here: a sum `Print 1+1+...` (stopped by the
language's nesting limit as "Expression too complex", after reading the whole line), an argument
list `Print WorksheetFunction.Sum(1,1,...)` (summed), `Print Run("M",1,...)` (refused as too many
arguments) and a text literal `s = "xx..." & 1`, each at --size bytes (default 1 MB) and as a small line of about 60 bytes.
The table gives the wall time and peak resident memory of each run, and the ratios of the long
line to the small one beside the ratio of their lengths: time that grows with the length, not with
its square, keeps the time ratio well below the length ratio (most of a run is start-up).

Times are wall-clock medians of --repeat runs; peak memory is the child's maximum resident set.
"""
import argparse
import os
import statistics
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench", "io"))
from run_io import measure_peak  # noqa: E402


def lines(size):
    """(name, small line, long line) of each case."""
    def repeat(head, unit, tail, length):
        count = max(1, (length - len(head) - len(tail)) // len(unit))
        return head + unit * count + tail

    return [
        ("sum 1+1+...", repeat("Print 1", "+1", "", 60), repeat("Print 1", "+1", "", size)),
        ("Sum(1,1,...)", repeat("Print WorksheetFunction.Sum(1", ",1", ")", 60),
         repeat("Print WorksheetFunction.Sum(1", ",1", ")", size)),
        ("Run(\"M\",1,...)", repeat("Print Run(\"M\"", ",1", ")", 60), repeat("Print Run(\"M\"", ",1", ")", size)),
        ('"xx..."', repeat('s = "', "x", '" & 1', 60), repeat('s = "', "x", '" & 1', size)),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--size", type=int, default=1 << 20)
    args = parser.parse_args()
    xlhost = os.path.join(args.build, "bin", "xlhost")
    book = os.path.join(ROOT, "examples", "product-mix.xlsx")
    with tempfile.TemporaryDirectory() as work:
        registry = os.path.join(work, "registry.txt")
        print(f"{'case':14} {'bytes':>9} {'small s':>8} {'long s':>8} {'time x':>7} {'length x':>9} "
              f"{'small MiB':>9} {'long MiB':>9} {'memory x':>8}  long line's answer")
        for name, small, long in lines(args.size):
            results = []
            for line in (small, long):
                script = os.path.join(work, "line.bas")
                with open(script, "w") as f:
                    f.write(line + "\n")
                runs = [measure_peak([xlhost, "run", book, script, "--registry", registry])
                        for _ in range(args.repeat)]
                code, _, err, _, _, _ = runs[-1]
                answer = err.strip().splitlines()[-1] if err.strip() else f"exit {code}"
                results.append((statistics.median(r[3] for r in runs), max(r[4] for r in runs), answer))
            (t0, m0, _), (t1, m1, answer) = results
            print(f"{name:14} {len(long):9} {t0:8.3f} {t1:8.3f} {t1 / t0:7.2f} {len(long) / len(small):9.0f} "
                  f"{m0 / 1024:9.1f} {m1 / 1024:9.1f} {m1 / m0:8.2f}  {answer[-70:]}")


if __name__ == "__main__":
    main()
