#!/usr/bin/python3
"""Tables at the pace of the file: workbooks of wide tables (16,384 columns each) and of many small
tables (a header and one data row in one column), opened by `xlhost eval BOOK 1`, each at two sizes
in one run. The time per table at the larger size over that at the smaller is the ratio: near 1
when opening grows linearly with the tables, near 2 when it grows with their square. Then
workbooks of tables of 2 x 3 cells (a header and one data row over three columns), each table a
part of the file, saved by `xlhost show BOOK Data!A1 --save OUT` at a quarter of --blocks and at
--blocks tables: the save time at the larger over that at the smaller is near 4 when saving grows
linearly with the parts, near 16 when it grows with their square.

    bench/io/run_tables.py [--build DIR] [--before DIR] [--repeat N] [--wide N] [--small N]
                           [--blocks N] [--work DIR]

Sizes: --wide tables (default 8) and half as many; --small tables (default 50,000) and half as
many; --blocks tables of 2 x 3 cells (default 40,000) and a quarter as many. A size of 0 leaves its
kind out. The files are written by tests/platform/sheet_xlsx/table_books.py. Opening times are
wall-clock medians of --repeat runs, less the median of the same command on a workbook without
tables (the program's start); a save's time is the median processor time (user + system) of the
command with --save less that of the command without. With --before DIR, another build's xlhost
(its bin folder with its libraries) runs the same commands on the same files in the same run, as a
second column.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.realpath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "platform", "sheet_xlsx"))
from run_io import measure_peak, road  # noqa: E402
import table_books  # noqa: E402


def median_wall(cmd, repeat, processor=False):
    """The median wall-clock seconds of the command's runs, or with `processor` its processor
    seconds (user + system), which other work on a shared machine disturbs less."""
    times = []
    for _ in range(max(1, repeat)):
        rc, _, err, wall, _, cpu = measure_peak(cmd, timeout=1800)
        if rc != 0:
            sys.exit("failed: " + " ".join(cmd) + "\n" + err)
        times.append(cpu if processor else wall)
    return statistics.median(times)


def saving(programs, path, registry, counts, repeat):
    """The save times of workbooks of `counts` tables of 2 x 3 cells, and the larger over the smaller."""
    for n in counts:
        table_books.write(path(f"blocks{n}"), blocks=n)
    heads, rows, saves = ["tables of 2 x 3 cells", "file MiB"], [], {}
    for name, _ in programs:
        heads += [f"{name}: ms to open", f"{name}: ms to open and save", f"{name}: ms to save"]
    for n in counts:
        book, out = path(f"blocks{n}"), path(f"saved{n}")
        row = [f"{n:,}", f"{os.path.getsize(book) / 2**20:.1f}"]
        for name, program in programs:
            show = program + ["show", book, "Data!A1", "--registry", registry]
            opened = median_wall(show, repeat, processor=True)
            saved = median_wall(show + ["--save", out], repeat, processor=True)
            saves.setdefault(name, []).append(saved - opened)
            row += [f"{1000 * opened:.0f}", f"{1000 * saved:.0f}", f"{1000 * (saved - opened):.0f}"]
        rows.append(row)
    ratio = [f"ratio of the save times, {counts[1]:,} over {counts[0]:,} (4 when linear)", ""]
    for name, _ in programs:
        small, large = saves[name]
        ratio += ["", "", f"{large / small:.2f}" if small > 0 else "-"]
    rows.append(ratio)
    print(f"\nSaving workbooks of tables with xlhost show BOOK Data!A1 --save OUT (processor time, median of {repeat})")
    road.print_table(heads, rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(REPO, "build", "release"), help="release build folder")
    ap.add_argument("--before", help="another build folder whose xlhost opens the same files")
    ap.add_argument("--repeat", type=int, default=3, help="runs of each command (median)")
    ap.add_argument("--wide", type=int, default=8, help="the larger number of 16,384-column tables")
    ap.add_argument("--small", type=int, default=50000, help="the larger number of small tables")
    ap.add_argument("--blocks", type=int, default=40000, help="the larger number of 2 x 3 tables saved")
    ap.add_argument("--work", help="folder for the workbooks (default: a temporary folder, removed)")
    args = ap.parse_args()

    xlhost = os.path.join(os.path.abspath(args.build), "bin", "xlhost")
    if not os.path.exists(xlhost):
        sys.exit(f"xlhost missing in {args.build}/bin (build the release preset)")
    programs = [("this build", [xlhost])]
    if args.before:
        before_bin = os.path.join(os.path.abspath(args.before), "bin")
        programs.append(("before", ["env", "LD_LIBRARY_PATH=" + before_bin, os.path.join(before_bin, "xlhost")]))
    work = args.work or tempfile.mkdtemp(prefix="tables-bench-")
    os.makedirs(work, exist_ok=True)
    registry = os.path.join(work, "empty-registry.txt")
    open(registry, "w").close()

    def path(label):
        return os.path.join(work, label + ".xlsx")

    table_books.write(path("none"), 0, 0)
    kinds = [(title, key, [max(1, n // 2), n]) for title, key, n in
             [("16,384-column tables", "wide", args.wide), ("small tables", "small", args.small)] if n > 0]
    for _, key, counts in kinds:
        for n in counts:
            table_books.write(path(f"{key}{n}"), **{"wide": 0, "small": 0, key: n})

    def opening(program, label):
        return median_wall(program + ["eval", path(label), "1", "--registry", registry], args.repeat)

    start = {name: opening(program, "none") for name, program in programs} if kinds else {}
    rows = []
    for title, key, counts in kinds:
        per_table = {}
        for n in counts:
            row = [title, f"{n:,}", f"{os.path.getsize(path(f'{key}{n}')) / 2**20:.1f}"]
            for name, program in programs:
                net = opening(program, f"{key}{n}") - start[name]
                per_table.setdefault(name, []).append(net / n)
                row += [f"{1000 * net:.0f}", f"{1e6 * net / n:.1f}"]
            rows.append(row)
        ratio = ["", "ratio per table, larger over smaller", ""]
        for name, _ in programs:
            small, large = per_table[name]
            ratio += ["", f"{large / small:.2f}" if small > 0 else "-"]
        rows.append(ratio)

    heads = ["tables", "count", "file MiB"]
    for name, _ in programs:
        heads += [f"{name}: ms to open", f"{name}: us per table"]
    if kinds:
        print(f"Opening workbooks of tables with xlhost eval BOOK 1 (median of {args.repeat}; the start, "
              + ", ".join(f"{name} {1000 * start[name]:.0f} ms" for name, _ in programs) + ", taken off)")
        road.print_table(heads, rows)
    if args.blocks > 0:
        saving(programs, path, registry, [max(1, args.blocks // 4), args.blocks], args.repeat)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
