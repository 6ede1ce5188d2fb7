#!/usr/bin/python3
"""How the cost of the dialogs grows with what the user feeds them, through the whole road
(`xlhost ui` with Ambrel32.xll registered in a registry of its own): characters typed one key at
a time into the objective's reference edit of the main dialog, and constraints added one by one
through Add Constraint. Each size is timed as a whole run of xlhost; the table gives seconds, the
time per key or per constraint, and the growth against the previous size (2.0 for a doubling of
the size is linear, 4.0 quadratic). It compares the road against itself at the next size, so a
cost that is not linear shows at once.

    /usr/bin/python3 bench/dialogs/dialog_growth.py [--build DIR] [--keys 12500,25000,50000,100000]
                                                    [--constraints 125,250,500,1000]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def typing_script(n):
    return ["menu Ambre&lite...", "type 1008 " + "A" * n, "answer OK", "click Close"]


def adding_script(n):
    lines = ["menu Ambre&lite..."]
    for k in range(1, n + 1):
        lines += ["click &Add", f"type 1029 $H${k}", "select 1026 <=", f"type 1030 {k}", "click OK"]
    return lines + ["click Close"]


def timed(xlhost, registry, book, lines, folder):
    script = os.path.join(folder, "ui.txt")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    start = time.monotonic()
    p = subprocess.run([xlhost, "ui", book, script, "--registry", registry], capture_output=True, text=True)
    elapsed = time.monotonic() - start
    if p.returncode != 0:
        sys.exit(f"xlhost ui failed ({p.returncode}): {p.stderr[-500:]}")
    return elapsed


def table(title, unit, sizes, run):
    print(f"{title}\n{'size':>8} {'seconds':>9} {'ms per ' + unit:>14} {'growth':>7}")
    previous = None
    for n in sizes:
        seconds = run(n)
        growth = f"{seconds / previous:7.2f}" if previous else "       "
        print(f"{n:>8} {seconds:>9.2f} {1000 * seconds / n:>14.4f} {growth}")
        previous = seconds
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--keys", default="12500,25000,50000,100000")
    parser.add_argument("--constraints", default="125,250,500,1000")
    args = parser.parse_args()
    xlhost = os.path.join(args.build, "bin", "xlhost")
    addin = os.path.join(args.build, "bin", "Ambrel32.xll")
    book = os.path.join(ROOT, "examples", "product-mix.xlsx")
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry.txt")
        subprocess.run([xlhost, "register", addin, "--registry", registry], check=True, capture_output=True)
        sizes = [int(x) for x in args.keys.split(",") if x]
        table("Keys typed into a reference edit", "key", sizes,
              lambda n: timed(xlhost, registry, book, typing_script(n), folder))
        sizes = [int(x) for x in args.constraints.split(",") if x]
        table("Constraints added through Add Constraint", "constraint", sizes,
              lambda n: timed(xlhost, registry, book, adding_script(n), folder))


if __name__ == "__main__":
    main()
