"""What the MPS benchmarks share: converting an MPS file to a workbook, solving it through
xlhost with the add-in registered in a registry of their own, running GLPK and CBC on the same
file, and printing a table. Imported by bench/netlib/run_netlib.py and bench/miplib/run_miplib.py."""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))


def default_data(kind):
    """tests/data/KIND: the reference problems are kept in the repository."""
    return os.path.join(REPO, "tests", "data", kind)


def bench_arguments(doc, kind, label):
    """A parser with the options every runner of reference problems takes: the build, the data and
    the work folder."""
    ap = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(REPO, "build", "release"), help="release build folder")
    ap.add_argument("--data", default=default_data(kind), help="folder of the %s MPS files" % label)
    ap.add_argument("--work", help="folder for the workbooks (default: a temporary folder, removed)")
    return ap


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_timed(cmd, timeout):
    """The finished process (None when it timed out), its wall time and its processor time (user
    and system: less disturbed than the wall time by what else the machine runs)."""
    start, cpu = time.perf_counter(), children_cpu()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, time.perf_counter() - start, children_cpu() - cpu
    return p, time.perf_counter() - start, children_cpu() - cpu


def run(cmd, timeout):
    """The finished process and its wall time; None for the process when it timed out."""
    p, wall, _ = run_timed(cmd, timeout)
    return p, wall


def median_run_timed(cmd, repeat, timeout):
    """The last run's process and the median wall and processor times of `repeat` runs."""
    walls, cpus, p = [], [], None
    for _ in range(max(1, repeat)):
        p, wall, cpu = run_timed(cmd, timeout)
        walls.append(wall)
        cpus.append(cpu)
        if p is None:
            break
    return p, statistics.median(walls), statistics.median(cpus)


def median_run(cmd, repeat, timeout):
    """The last run's process and the median wall time of `repeat` runs."""
    p, wall, _ = median_run_timed(cmd, repeat, timeout)
    return p, wall


def relative_error(value, optimum):
    return abs(value - optimum) / max(1.0, abs(optimum))


def check_build(build, programs):
    for exe in programs:
        if not os.path.exists(os.path.join(build, "bin", exe)):
            sys.exit(f"{exe} missing in {build}/bin (build the release preset)")


def register(build, work):
    """A registry in `work` with the add-in registered; its path."""
    registry = os.path.join(work, "registry.txt")
    reg = subprocess.run([os.path.join(build, "bin", "xlhost"), "register", os.path.join(build, "bin", "Ambrel32.xll"),
                          "--registry", registry], capture_output=True, text=True)
    if reg.returncode != 0:
        sys.exit("registering the add-in failed:\n" + reg.stdout + reg.stderr)
    return registry


def convert(build, mps, book, options):
    """(columns, rows, integer columns) of the workbook written, or an error text."""
    p = subprocess.run([os.path.join(build, "bin", "mps_to_workbook"), mps, book] + options,
                       capture_output=True, text=True)
    if p.returncode != 0:
        return p.stderr.strip() or "mps_to_workbook failed"
    _, cols, rows, ints, _ = p.stdout.split()
    return int(cols), int(rows), int(ints)


def number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def xlhost_solve_timed(build, registry, book, repeat, timeout):
    """(result code, objective, wall seconds, process, processor seconds) of `xlhost solve BOOK`."""
    p, wall, cpu = median_run_timed([os.path.join(build, "bin", "xlhost"), "solve", book, "--registry", registry],
                                    repeat, timeout)
    if p is None:
        return None, None, wall, None, cpu
    result = re.search(r"^Result (-?\d+)", p.stdout, re.M)
    objective = re.search(r"^Objective\t\S+\t(\S+)", p.stdout, re.M)
    return (int(result.group(1)) if result else None), number(objective.group(1) if objective else None), wall, p, cpu


def xlhost_solve(build, registry, book, repeat, timeout):
    """(result code, objective, wall seconds, process) of `xlhost solve BOOK`."""
    return xlhost_solve_timed(build, registry, book, repeat, timeout)[:4]


def glpsol_format(mps):
    """--freemps, or --mps for a fixed-format file that the free reading refuses (blank fields, as
    the RHS set names of blend)."""
    p = subprocess.run(["glpsol", "--freemps", mps, "--check"], capture_output=True, text=True)
    return "--freemps" if p.returncode == 0 else "--mps"


def glpsol(mps, repeat, timeout, extra=()):
    """(status text, objective, own seconds, wall seconds) of glpsol on the file."""
    return glpsol_timed(mps, repeat, timeout, extra)[:4]


def glpsol_timed(mps, repeat, timeout, extra=()):
    """(status text, objective, own seconds, wall seconds, processor seconds) of glpsol on the file."""
    # The solution goes to a scratch file: glpsol replaces its output file, so a device such as
    # /dev/null would become a plain file.
    with tempfile.TemporaryDirectory() as scratch:
        solution = os.path.join(scratch, "solution.txt")
        p, wall, cpu = median_run_timed(["glpsol", glpsol_format(mps), mps, "-o", solution] + list(extra), repeat,
                                        timeout)
    if p is None:
        return "timeout", None, None, wall, cpu
    used = re.search(r"Time used:\s+([\d.]+) secs", p.stdout)
    out = p.stdout
    status = "optimal" if "OPTIMAL LP SOLUTION FOUND" in out or "INTEGER OPTIMAL SOLUTION FOUND" in out else "other"
    if "TIME LIMIT EXCEEDED" in out:
        status = "time limit"
    values = re.findall(r"(?:obj|objval|mip)\s*=\s*([-+0-9.eE]+)", p.stdout)
    return status, number(values[-1] if values else None), number(used.group(1) if used else None), wall, cpu


def cbc(mps, seconds, timeout):
    """(status text, objective, wall seconds) of CBC, or None when it is not installed."""
    if not shutil.which("cbc"):
        return None
    p, wall = run(["cbc", mps, "sec", str(seconds), "ratio", "0", "allow", "0", "solve", "quit"], timeout)
    if p is None:
        return "timeout", None, wall
    status = "optimal" if re.search(r"Result - Optimal solution found", p.stdout) else "other"
    if re.search(r"Result - Stopped on time", p.stdout):
        status = "time limit"
    value = re.search(r"Objective value:\s+([-+0-9.eE]+)", p.stdout)
    return status, number(value.group(1) if value else None), wall


def fmt(v, form=".4f"):
    return "-" if v is None else format(v, form)


def print_table(header, rows):
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
