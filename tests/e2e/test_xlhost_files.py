#!/usr/bin/python3
"""xlhost and the files it writes: --save never replaces the workbook it opened unless asked,
keeps a file's permissions, refuses a read-only file, writes through a symbolic link and refuses a
file name that is not UTF-8; a zip bomb is refused without being inflated; registrations running
at the same time all end up in one readable registry. A workbook with a table and a link to another
workbook answers `eval` and `check-recalc` from its table and the linked book's kept values, and
keeps both through a save.

    test_xlhost_files.py XLHOST EXAMPLES_FOLDER TEST_ADDIN
"""
import os
import re
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

XLHOST = EXAMPLES = ADDIN = None
HERE = os.path.dirname(os.path.realpath(__file__))
HOSTILE = os.path.join(HERE, "..", "platform", "sheet_xlsx", "hostile_fixtures.py")
sys.path.insert(0, os.path.join(HERE, "..", "platform", "sheet_xlsx"))
import make_fixtures  # noqa: E402  the fixture files of the .xlsx tests


def run(*args):
    p = subprocess.run([XLHOST, *args], capture_output=True, timeout=300)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def first_cell(path, cell):
    rc, out, err = run("show", path, cell, "--registry", "")
    if rc != 0:
        return None
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) == 3 and parts[0].endswith("!" + cell):
            return parts[1]
    return None


class Save(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.book = os.path.join(self.tmp, "book.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), self.book)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def bytes_of(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_the_input_is_replaced_only_when_asked(self):
        before = self.bytes_of(self.book)
        alias = os.path.join(self.tmp, "alias.xlsx")
        os.symlink("book.xlsx", alias)
        for target in (self.book, alias, os.path.join(".", self.book)):
            rc, out, err = run("show", self.book, "A1", "--save", target)
            self.assertEqual(rc, 2, err)
            self.assertIn("--overwrite-input", err)
            self.assertEqual(self.bytes_of(self.book), before)
        rc, out, err = run("eval", self.book, "=1", "--save", self.book, "--overwrite-input")
        self.assertEqual(rc, 0, err)
        self.assertNotEqual(self.bytes_of(self.book), before)
        self.assertEqual(first_cell(self.book, "F12"), "800")

    def test_permissions_stay_read_only_is_refused_links_are_written_through(self):
        out = os.path.join(self.tmp, "out.xlsx")
        self.assertEqual(run("show", self.book, "A1", "--save", out)[0], 0)
        os.chmod(out, 0o600)
        rc, _, err = run("show", self.book, "A1", "--save", out)
        self.assertEqual(rc, 0, err)
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o600)

        os.chmod(out, 0o444)
        before = self.bytes_of(out)
        rc, _, err = run("show", self.book, "A1", "--save", out)
        self.assertEqual(rc, 2, err)
        self.assertIn("read-only", err)
        self.assertEqual(self.bytes_of(out), before)
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o444)

        os.chmod(out, 0o640)
        link = os.path.join(self.tmp, "link.xlsx")
        os.symlink("out.xlsx", link)
        rc, _, err = run("eval", self.book, "=1", "--save", link)
        self.assertEqual(rc, 0, err)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o640)
        self.assertEqual(first_cell(link, "F12"), "800")
        self.assertEqual(sorted(os.listdir(self.tmp)), ["book.xlsx", "link.xlsx", "out.xlsx"])  # no temporary file

    def test_a_file_name_that_is_not_utf8_is_refused(self):
        bad = os.path.join(self.tmp, "out").encode() + b"\xff.xlsx"
        p = subprocess.run([XLHOST, "show", self.book, "A1", "--save", bad], capture_output=True, timeout=120)
        self.assertEqual(p.returncode, 2, p.stderr)
        self.assertIn(b"UTF-8", p.stderr)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["book.xlsx"])


class HostileFiles(unittest.TestCase):
    def test_zip_bomb_is_refused_without_being_inflated(self):
        with tempfile.TemporaryDirectory() as tmp:
            bomb = os.path.join(tmp, "bomb.xlsx")
            subprocess.run(["/usr/bin/python3", HOSTILE, "bomb", bomb], check=True)
            before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            rc, out, err = run("show", bomb, "--registry", "")
            self.assertEqual(rc, 2, err)
            self.assertIn("xl/media/blob1.bin", err)
            self.assertIn("zip bomb", err)
            peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            self.assertLess(max(peak, before), 512 * 1024)  # kilobytes: far below one 900 MB part


class Registrations(unittest.TestCase):
    def test_concurrent_registrations_all_end_up_in_one_readable_registry(self):
        with tempfile.TemporaryDirectory() as tmp:
            registry = os.path.join(tmp, "registry.txt")
            modules = []
            for i in range(6):
                m = os.path.join(tmp, f"addin{i}.xll")
                shutil.copy(ADDIN, m)
                modules.append(m)
            with ThreadPoolExecutor(len(modules)) as pool:
                results = list(pool.map(lambda m: run("register", m, "--registry", registry), modules))
            for rc, out, err in results:
                self.assertEqual(rc, 0, err)
                self.assertNotIn("not a registry file", err)
            with open(registry, encoding="utf-8") as f:
                text = f.read()
            listed = re.findall(r'^"OPEN\d*"=sz:"/R \\"([^"\\]*)\\""$', text, re.M)
            self.assertEqual(sorted(listed), sorted(modules), text)
            self.assertEqual([n for n in os.listdir(tmp) if ".tmp" in n], [])
            rc, out, err = run("show", os.path.join(EXAMPLES, "knapsack.xlsx"), "A1", "--registry", registry)
            self.assertEqual(rc, 0, err)
            self.assertNotIn("not a registry file", err)


class TablesAndLinks(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.book = os.path.join(self.tmp, "tables.xlsx")
        make_fixtures.write_zip(self.book, make_fixtures.tables_links_parts())

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def eval(self, book, formula):
        rc, out, err = run("eval", book, formula, "--registry", "")
        self.assertEqual(rc, 0, err)
        return out.strip()

    def test_formulas_read_the_table_and_the_linked_book_through_a_save(self):
        saved = os.path.join(self.tmp, "saved.xlsx")
        rc, out, err = run("show", self.book, "A7", "--save", saved, "--registry", "")
        self.assertEqual(rc, 0, err)
        self.assertIn("Data!A7\t77\t=SUM(Sales[[Jan]:[Feb]])", out)
        for book in (self.book, saved):
            self.assertEqual(self.eval(book, "=SUM(Sales[Jan])*10+Sales[[#Totals],[Feb]]"), "140")
            self.assertEqual(self.eval(book, "=[1]Rates!A1&[1]!Scale"), "Base2")

    def test_check_recalc_names_the_cells_that_differ(self):
        rc, out, err = run("check-recalc", self.book, "--registry", "")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "formula cells 14, compared 14, agree 14, disagree 0, saved without a value 0\n")
        parts = make_fixtures.tables_links_parts()
        sheet = parts["xl/worksheets/sheet1.xml"]
        sheet = sheet.replace("<f>SUM(Sales[[Jan]:[Feb]])</f><v>77</v>", "<f>SUM(Sales[[Jan]:[Feb]])</f><v>78</v>")
        sheet = sheet.replace("<c r=\"A8\"><f>[1]Rates!B1</f><v>2</v>", "<c r=\"A8\"><f>NOSUCH([1]Rates!B1)</f><v>2</v>")
        parts["xl/worksheets/sheet1.xml"] = sheet
        wrong = os.path.join(self.tmp, "wrong.xlsx")
        make_fixtures.write_zip(wrong, parts)
        rc, out, err = run("check-recalc", wrong, "--registry", "")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), [
            "Data!A7\t78\t77\tnumber\t=SUM(Sales[[Jan]:[Feb]])",
            "Data!A8\t2\t#NAME?\tmissing NOSUCH\t=NOSUCH([1]Rates!B1)",
            "formula cells 14, compared 14, agree 12, disagree 2, saved without a value 0"])


class HiddenRows(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.book = os.path.join(self.tmp, "hidden.xlsx")
        make_fixtures.write_zip(self.book, make_fixtures.hidden_rows_parts())

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_subtotals_skip_the_rows_the_file_hides_as_the_spreadsheet_computed(self):
        rc, out, err = run("check-recalc", self.book, "--registry", "")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "formula cells 16, compared 16, agree 16, disagree 0, saved without a value 0\n")
        for formula, value in (("=SUBTOTAL(109,B2:B10)", "125"), ("=SUBTOTAL(9,B2:B10)", "253"),
                               ("=AGGREGATE(4,7,B2:B10)", "64"), ("=SUBTOTAL(102,B1:B10)", "6")):
            rc, out, err = run("eval", self.book, formula, "--registry", "")
            self.assertEqual((rc, out.strip()), (0, value), formula + err)

    def test_a_tables_autofilter_with_a_filter_set_filters_its_hidden_rows(self):
        parts = make_fixtures.tables_links_parts()
        parts["xl/worksheets/sheet1.xml"] = parts["xl/worksheets/sheet1.xml"].replace('<row r="3">', '<row r="3" hidden="1">')
        by_hand = os.path.join(self.tmp, "by_hand.xlsx")
        make_fixtures.write_zip(by_hand, parts)
        parts["xl/tables/table1.xml"] = parts["xl/tables/table1.xml"].replace(
            '<autoFilter ref="A1:C4"/>', '<autoFilter ref="A1:C4"><filterColumn colId="0"><filters><filter val="North"/>'
            '<filter val="East"/></filters></filterColumn></autoFilter>')
        filtered = os.path.join(self.tmp, "filtered.xlsx")
        make_fixtures.write_zip(filtered, parts)
        for book, formula, value in ((filtered, "=SUBTOTAL(9,Sales[Jan])", "5"), (filtered, "=SUBTOTAL(3,Sales[Region])", "2"),
                                     (filtered, "=SUM(Sales[Jan])", "7"), (by_hand, "=SUBTOTAL(9,Sales[Jan])", "7"),
                                     (by_hand, "=SUBTOTAL(109,Sales[Jan])", "5")):
            rc, out, err = run("eval", book, formula, "--registry", "")
            self.assertEqual((rc, out.strip()), (0, value), book + formula + err)

    def test_eval_prints_what_a_cell_holding_the_formula_shows(self):
        for formula, value in (("={21}", "21"), ("=MMULT({3},{7})", "21"), ('="2020-01-02"+0', "43832"),
                               ('=ADDRESS(2,3,3,TRUE,"[Book1]Sheet1")', "[Book1]Sheet1!$C2"),
                               ('=DATEDIF(DATE(2020,1,31),DATE(2020,3,1),"MD")', "-1")):
            rc, out, err = run("eval", self.book, formula, "--registry", "")
            self.assertEqual((rc, out.strip()), (0, value), formula + err)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
