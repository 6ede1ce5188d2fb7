#!/usr/bin/python3
"""The whole command, start-up and workbook files at speed, side by side with GLPK in one run.

    bench/io/run_io.py [--build DIR] [--before DIR] [--data DIR] [--work DIR] [--repeat N] [--size N] [PROBLEM ...]

Four tables:
  1. start-up: `xlhost show ONE` on a one-cell workbook (the add-in registered in a registry of
     the benchmark's own, so that it loads as at a user's start) against glpsol solving a one-row
     MPS file;
  2. the whole command on the Netlib problems turned into workbooks by mps_to_workbook:
     `xlhost solve BOOK --save OUT` against `glpsol --mps FILE -o SOLUTION`, run in turn so that
     both meet the same load of the machine, and the median of the ratios;
  3. loading: `xlhost eval BOOK 1` (open, recalculate, evaluate a constant) against
     `glpsol --mps FILE --check` (read and check the model), and the median of the ratios;
  4. a dense workbook of --size x --size numbers (written here with Python's zipfile, independent
     of the workbook writer): the wall time and peak resident memory of `xlhost eval BOOK 1` and of
     the same command with --save, the saved file's size, beside the numbers' own size (8 bytes
     each) and xlhost's peak memory on the one-cell workbook. With --before DIR, the same two commands
     of another build (an earlier commit's, its bin folder with its libraries) run in turn with
     this build's, as a table of before and after.

Times are wall-clock medians of --repeat runs; peak memory is the child's maximum resident set.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))), "mps"))
import road  # noqa: E402

NETLIB_SMALLEST_FIRST = ["afiro", "sc50b", "sc50a", "kb2", "adlittle", "blend", "share2b", "sc105", "stocfor1",
                         "recipe", "scagr7", "boeing2", "israel", "vtpbase", "share1b"]

TINY_MPS = """NAME          TINY
ROWS
 N  COST
 L  LIM1
COLUMNS
    X1        COST         1.0   LIM1         1.0
RHS
    RHS       LIM1         4.0
ENDATA
"""


def measure_peak(cmd, timeout=900):
    """(return code, stdout, stderr, wall seconds, peak resident KiB, processor seconds) of one run,
    reaped with wait4 so that the peak and the processor time (user + system) are this child's own."""
    start = time.perf_counter()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, stdout=out, stderr=err)
        deadline = start + timeout
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.perf_counter() > deadline:
                p.kill()
                _, status, usage = os.wait4(p.pid, 0)
                break
            time.sleep(0.001)
        wall = time.perf_counter() - start
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return (p.returncode, out.read().decode(), err.read().decode(), wall, usage.ru_maxrss,
                usage.ru_utime + usage.ru_stime)


def peak_of(cmd, timeout=900):
    """The peak resident KiB of one run, measured by GNU time: a child of this process starts with
    this process's own peak (the maximum survives fork and exec), which would hide a smaller one.
    None without /usr/bin/time."""
    if not os.path.exists("/usr/bin/time"):
        return None
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + cmd, capture_output=True, timeout=timeout)
        text = report.read().split()
    return int(text[-1]) if text and text[-1].isdigit() else None


def median_of(cmd, repeat, timeout=900):
    """(last return code, stdout, stderr, median wall, peak KiB)."""
    walls, peaks, last = [], [], None
    for _ in range(max(1, repeat)):
        last = measure_peak(cmd, timeout)
        walls.append(last[3])
        peaks.append(last[4])
    peak = peak_of(cmd, timeout)
    return last[0], last[1], last[2], statistics.median(walls), peak if peak is not None else statistics.median(peaks)


def side_by_side(a, b, repeat, timeout=900):
    """Commands a and b run in turn `repeat` times: (last a, last b, median a wall, median b wall,
    median ratio of their processor times), so that both meet the same load of a shared machine."""
    wa, wb, cpu, ra, rb = [], [], [], None, None
    for _ in range(max(1, repeat)):
        ra = measure_peak(a, timeout)
        rb = measure_peak(b, timeout)
        wa.append(ra[3])
        wb.append(rb[3])
        cpu.append(ra[5] / max(rb[5], 1e-6))
    return ra, rb, statistics.median(wa), statistics.median(wb), statistics.median(cpu)


def before_and_after(commands, repeat, timeout=900):
    """Each (before, after) pair of commands run in turn `repeat` times: rows of (median wall
    before, after, peak KiB before, after)."""
    rows = []
    for before, after in commands:
        walls = ([], [])
        for _ in range(max(1, repeat)):
            for i, cmd in enumerate((before, after)):
                run = measure_peak(cmd, timeout)
                if run[0] != 0:
                    sys.exit("failed: " + " ".join(cmd) + "\n" + run[2])
                walls[i].append(run[3])
        peaks = [peak_of(cmd, timeout) or 0 for cmd in (before, after)]
        rows.append((statistics.median(walls[0]), statistics.median(walls[1]), peaks[0], peaks[1]))
    return rows


def write_dense_book(path, size, seed=65):
    """A workbook of size x size numbers (17 significant digits at most) on one sheet."""
    rng = random.Random(seed)
    def col_name(c):
        s = ""
        c += 1
        while c:
            c, r = divmod(c - 1, 26)
            s = chr(65 + r) + s
        return s
    cols = [col_name(c) for c in range(size)]
    parts = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             f'<dimension ref="A1:{cols[-1]}{size}"/><sheetData>']
    for r in range(1, size + 1):
        parts.append(f'<row r="{r}">')
        parts.append("".join(f'<c r="{c}{r}"><v>{rng.random() * 1000:.12g}</v></c>' for c in cols))
        parts.append("</row>")
    parts.append("</sheetData></worksheet>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '</Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                   '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", "".join(parts))


def deflate_levels(parts, repeat):
    """(level, packed bytes, median ms) of raw deflate at levels 1 to 9 over the texts `parts`."""
    rows = []
    for level in range(1, 10):
        times = []
        for _ in range(max(1, repeat)):
            start = time.perf_counter()
            size = 0
            for text in parts:
                z = zlib.compressobj(level, zlib.DEFLATED, -15, 8)
                size += len(z.compress(text)) + len(z.flush())
            times.append(time.perf_counter() - start)
        rows.append((level, size, statistics.median(times)))
    return rows


def xml_parts(book):
    """The XML parts of a workbook file, as bytes."""
    with zipfile.ZipFile(book) as z:
        return [z.read(n) for n in z.namelist() if n.endswith(".xml") or n.endswith(".rels")]


def ms(s):
    return road.fmt(None if s is None else 1000 * s, ".1f")


def main():
    ap = road.bench_arguments(__doc__, "netlib", "Netlib")
    ap.add_argument("--repeat", type=int, default=5, help="runs of each command (median)")
    ap.add_argument("--size", type=int, default=1000, help="rows and columns of the dense workbook")
    ap.add_argument("--skip-dense", action="store_true", help="leave out the dense workbook")
    ap.add_argument("--before", help="another build folder whose xlhost loads and saves the dense workbook "
                                     "in turn with this build's (before and after)")
    ap.add_argument("problems", nargs="*", help="Netlib problem names (default: every file of --data)")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    road.check_build(build, ("xlhost", "mps_to_workbook", "Ambrel32.xll"))
    if not shutil.which("glpsol"):
        sys.exit("run_io: glpsol missing (Debian's glpk-utils)")
    names = args.problems or [n for n in NETLIB_SMALLEST_FIRST if os.path.exists(os.path.join(args.data, n + ".mps"))]
    work = args.work or tempfile.mkdtemp(prefix="io-bench-")
    os.makedirs(work, exist_ok=True)
    registry = road.register(build, work)
    empty_registry = os.path.join(work, "empty-registry.txt")
    open(empty_registry, "w").close()
    xlhost = os.path.join(build, "bin", "xlhost")

    # 1. Start-up.
    one = os.path.join(work, "one.xlsx")
    write_dense_book(one, 1)  # one cell, A1
    tiny = os.path.join(work, "tiny.mps")
    with open(tiny, "w") as f:
        f.write(TINY_MPS)
    solution = os.path.join(work, "solution.txt")
    show, glp, show_ms, glp_ms, show_cpu = side_by_side([xlhost, "show", one, "--registry", registry],
                                              ["glpsol", "--mps", tiny, "-o", solution], args.repeat * 4)
    if show[0] != 0:
        sys.exit("xlhost show failed:\n" + show[1] + show[2])
    bare, _, bare_ms, _, bare_cpu = side_by_side([xlhost, "show", one, "--registry", empty_registry],
                                                 ["glpsol", "--mps", tiny, "-o", solution], args.repeat * 4)
    bare_kib = peak_of([xlhost, "show", one, "--registry", empty_registry]) or bare[4]
    print("Start-up")
    road.print_table(("command", "ms", "ratio to glpsol", "processor time ratio"),
                     [("xlhost show ONE (add-in registered)", ms(show_ms), f"{show_ms / glp_ms:.2f}", f"{show_cpu:.2f}"),
                      ("xlhost show ONE (empty registry)", ms(bare_ms), f"{bare_ms / glp_ms:.2f}", f"{bare_cpu:.2f}"),
                      ("glpsol on a one-row MPS file", ms(glp_ms), "1.00", "1.00")])

    # 2 and 3. Netlib: the whole command and loading.
    rows, whole, loading, whole_cpu, loading_cpu = [], [], [], [], []
    for name in names:
        mps = os.path.join(args.data, name + ".mps")
        book = os.path.join(work, name + ".xlsx")
        out = os.path.join(work, name + "-solved.xlsx")
        sizes = road.convert(build, mps, book, [])
        if isinstance(sizes, str):
            rows.append((name, "-", "conversion failed: " + sizes, "-", "-", "-", "-", "-", "-", "-", "-"))
            continue
        cols, nrows, _ = sizes
        fmt = road.glpsol_format(mps)
        solve, glp, solve_s, glp_s, solve_cpu = side_by_side(
            [xlhost, "solve", book, "--save", out, "--registry", registry, "--quiet"],
            ["glpsol", fmt, mps, "-o", solution], args.repeat)
        result = next((l.split()[1] for l in solve[1].splitlines() if l.startswith("Result ")), "?")
        load, check, load_s, check_s, load_cpu = side_by_side([xlhost, "eval", book, "1", "--registry", registry],
                                                    ["glpsol", fmt, mps, "--check"], args.repeat)
        if solve[0] != 0 or load[0] != 0:
            sys.stderr.write(f"{name}: xlhost failed:\n{solve[1]}{solve[2]}{load[2]}\n")
        whole.append(solve_s / glp_s)
        loading.append(load_s / check_s)
        whole_cpu.append(solve_cpu)
        loading_cpu.append(load_cpu)
        rows.append((name, f"{nrows} x {cols}", result, ms(solve_s), ms(glp_s), f"{solve_s / glp_s:.2f}",
                     f"{solve_cpu:.2f}", ms(load_s), ms(check_s), f"{load_s / check_s:.2f}", f"{load_cpu:.2f}"))
    print("\nNetlib as workbooks: the whole command and loading, side by side with glpsol")
    road.print_table(("problem", "rows x cols", "result", "xlhost solve --save ms", "glpsol ms", "ratio",
                      "CPU ratio", "xlhost eval ms", "glpsol --check ms", "ratio", "CPU ratio"), rows)
    if whole:
        print(f"\nwhole command, xlhost solve BOOK --save OUT / glpsol: median {statistics.median(whole):.2f} "
              f"(min {min(whole):.2f}, max {max(whole):.2f}) over {len(whole)} problems")
        print(f"loading, xlhost eval BOOK 1 / glpsol --check: median {statistics.median(loading):.2f} "
              f"(min {min(loading):.2f}, max {max(loading):.2f})")
        print(f"processor time (user + system) ratios of the same runs: whole command median "
              f"{statistics.median(whole_cpu):.2f}, loading median {statistics.median(loading_cpu):.2f} (less "
              f"disturbed than wall times by the machine's other load)")

    # 4. The dense workbook.
    if not args.skip_dense:
        dense = os.path.join(work, f"dense{args.size}.xlsx")
        saved = os.path.join(work, f"dense{args.size}-saved.xlsx")
        write_dense_book(dense, args.size)
        n = args.size * args.size
        code, _, err, load_s, load_kib = median_of([xlhost, "eval", dense, "1", "--registry", empty_registry],
                                                   args.repeat)
        if code != 0:
            sys.exit("xlhost failed on the dense workbook:\n" + err)
        code, _, err, save_s, save_kib = median_of(
            [xlhost, "eval", dense, "1", "--registry", empty_registry, "--save", saved], args.repeat)
        if code != 0:
            sys.exit("xlhost failed to save the dense workbook:\n" + err)
        mib = lambda kib: f"{kib / 1024:.1f}"
        print(f"\nA dense workbook of {args.size} x {args.size} numbers ({os.path.getsize(dense) / 2**20:.1f} MiB "
              f"file, numbers' own size {n * 8 / 2**20:.1f} MiB); xlhost with an empty registry")
        road.print_table(("command", "ms", "peak MiB", "peak less one-cell run MiB"),
                         [("xlhost eval BOOK 1 (load)", ms(load_s), mib(load_kib), mib(load_kib - bare_kib)),
                          ("xlhost eval BOOK 1 --save OUT (load and save)", ms(save_s), mib(save_kib),
                           mib(save_kib - bare_kib)),
                          ("xlhost show ONE", ms(bare_ms), mib(bare_kib), "-")])
        print(f"saving alone {1000 * (save_s - load_s):.0f} ms; saved file {os.path.getsize(saved) / 2**20:.1f} MiB")
        if args.before:
            before_bin = os.path.join(os.path.abspath(args.before), "bin")
            old = ["env", "LD_LIBRARY_PATH=" + before_bin, os.path.join(before_bin, "xlhost")]
            load = ["eval", dense, "1", "--registry", empty_registry]
            save = load + ["--save", saved]
            rows = before_and_after([(old + load, [xlhost] + load), (old + save, [xlhost] + save)], args.repeat)
            print(f"\nThe same, before ({args.before}) and after ({args.build}), run in turn")
            road.print_table(("command", "before ms", "after ms", "before peak MiB", "after peak MiB"),
                             [(label, ms(b), ms(a), mib(pb), mib(pa)) for label, (b, a, pb, pa) in
                              zip(("xlhost eval BOOK 1 (load)", "xlhost eval BOOK 1 --save OUT (load and save)"), rows)])
    # 5. Compression levels of the saved files' parts (zlib, raw deflate as the writer uses it).
    books = [("israel", os.path.join(work, "israel-solved.xlsx"))]
    if not args.skip_dense:
        books.append((f"dense {args.size}", os.path.join(work, f"dense{args.size}-saved.xlsx")))
    for label, book in books:
        if not os.path.exists(book):
            continue
        parts = xml_parts(book)
        plain = sum(len(p) for p in parts)
        rows = [(str(level), f"{size / 1024:.0f}", f"{100 * size / plain:.1f}", ms(t))
                for level, size, t in deflate_levels(parts, args.repeat)]
        print(f"\nDeflate levels on the parts of the saved {label} workbook ({plain / 1024:.0f} KiB of XML)")
        road.print_table(("level", "KiB", "% of XML", "ms"), rows)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
