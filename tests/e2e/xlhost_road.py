"""The fixture of the whole-road tests: each test gets a scratch folder with a registry of its own
(the user's registry is never touched) and runs xlhost against it. Each script sets `xlhost` and
`addin` from its command line before unittest runs."""
import math
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from xml.sax.saxutils import escape


def _run_only_this_shard():
    """A long script runs as several processes side by side: AMBREL_ROAD_SHARD=K/N makes this one run
    the K-th of every N test methods of each class (in the loader's sorted order), so every method
    runs in exactly one of the N."""
    shard = os.environ.get("AMBREL_ROAD_SHARD")
    if not shard:
        return
    k, n = (int(part) for part in shard.split("/"))
    if not 1 <= k <= n:
        raise ValueError(f"AMBREL_ROAD_SHARD={shard}: K must lie between 1 and N")
    all_names = unittest.TestLoader.getTestCaseNames

    def names_of_this_shard(loader, case_class):
        return [name for i, name in enumerate(all_names(loader, case_class)) if i % n == k - 1]

    unittest.TestLoader.getTestCaseNames = names_of_this_shard


_run_only_this_shard()


class RoadCase(unittest.TestCase):
    xlhost = None
    addin = None
    # Only keeps a regression from hanging the suite; nothing here is timed.
    timeout = 300

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.registry = os.path.join(self.folder.name, "registry.txt")

    def tearDown(self):
        self.folder.cleanup()

    def run_xlhost(self, *args):
        p = subprocess.run([self.xlhost, *args, "--registry", self.registry], capture_output=True, text=True,
                           timeout=self.timeout)
        return p.returncode, p.stdout, p.stderr

    @staticmethod
    def solved(out):
        """The result code of an xlhost solve's output, and the objective's and variables' values by cell."""
        lines = out.splitlines()
        result = int(lines[0].split("\t")[0].split()[1])
        values = {}
        for line in lines[1:]:
            parts = line.split("\t")
            if parts[0] in ("Objective", "Variable") and len(parts) == 3:
                values[parts[1]] = float(parts[2])
        return result, values

    @staticmethod
    def records(out):
        """The macro recorder's texts xlhost ui printed, in order."""
        return [line[len("record "):] for line in out.splitlines() if line.startswith("record ")]

    @staticmethod
    def boxes(out):
        return [line for line in out.splitlines() if line.startswith("message box ")]

    @staticmethod
    def renderings(out, title):
        """Each rendering of the dialog titled so, in order: (open or close, [control lines])."""
        found, current, lines = [], None, out.splitlines()
        for i, line in enumerate(lines):
            if line == f'dialog "{title}"':
                event = "close" if i > 0 and lines[i - 1].startswith("close") else "open"
                current = (event, [])
                found.append(current)
            elif current is not None and line.startswith("  "):
                current[1].append(line.strip())
            else:
                current = None
        return found

    def run_macro(self, book, lines, *options, saved_name="out.xlsx", expect_rc=0):
        """The lines run as one recorded macro by `xlhost run` on the book, saved to a new file in
        the scratch folder: (stdout lines, stderr, path of the saved book)."""
        script = os.path.join(self.folder.name, "macro.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write("Sub Recorded()\n" + "".join("    " + line + "\n" for line in lines) + "End Sub\n")
        saved = os.path.join(self.folder.name, saved_name)
        rc, out, err = self.run_xlhost("run", book, script, "--save", saved, *options)
        self.assertEqual(rc, expect_rc, err)
        return out.splitlines(), err, saved

    def copy_book(self, source, name=None):
        """A copy of the workbook file in the scratch folder, under its own or the given name."""
        path = os.path.join(self.folder.name, name or os.path.basename(source))
        shutil.copy(source, path)
        return path

    def register(self):
        rc, out, err = self.run_xlhost("register", self.addin)
        self.assertEqual(rc, 0, err)


def read_mps(path):
    """The columns in file order, the integer ones, the rows {name: (kind, [(column, a)], rhs)} and
    the column bounds of a fixed-format MPS file without ranges."""
    columns, integer, rows, lower, upper = [], set(), {}, {}, {}
    section, in_integers = None, False
    with open(path) as f:
        for line in f:
            if line.startswith("*") or not line.strip():
                continue
            if not line[0].isspace():
                section = line.split()[0]
                continue
            fields = line.split()
            if section == "ROWS":
                rows[fields[1]] = (fields[0], [], 0.0)
            elif section == "COLUMNS":
                if "'MARKER'" in fields:
                    in_integers = "'INTORG'" in fields
                    continue
                name = fields[0]
                if not columns or columns[-1] != name:
                    columns.append(name)
                    lower[name], upper[name] = 0.0, math.inf
                    if in_integers:
                        integer.add(name)
                for row, a in zip(fields[1::2], fields[2::2]):
                    rows[row][1].append((name, float(a)))
            elif section == "RHS":
                for row, b in zip(fields[1::2], fields[2::2]):
                    rows[row] = (rows[row][0], rows[row][1], float(b))
            elif section == "BOUNDS":
                kind, name, value = fields[0], fields[2], float(fields[3]) if len(fields) > 3 else 0.0
                if kind in ("UP", "FX", "BV"):
                    upper[name] = 1.0 if kind == "BV" else value
                if kind in ("LO", "FX"):
                    lower[name] = value
                if kind == "MI":
                    lower[name] = -math.inf
    return columns, integer, rows, lower, upper


def find_row(ws, text, col="A"):
    """The first row of an openpyxl worksheet whose cell in the column holds the text."""
    for r in range(1, ws.max_row + 1):
        if ws[f"{col}{r}"].value == text:
            return r
    raise AssertionError(f"{text!r} not found in column {col} of {ws.title}")


def write_book(path, sheets, names, workbook_names=(), cell_styles=None, calculation=None):
    """A workbook file: sheets [(name, {cell: number, text or '=formula'})]; names [(name, sheetIndex, refersTo)],
    hidden and sheet-level; workbook_names [(name, refersTo)], visible and workbook-level; cell_styles
    {sheetIndex: {cell: named cell style}}; calculation {attribute: value} of the calculation settings
    (calcPr), such as iterate, iterateCount and iterateDelta."""
    cell_styles = cell_styles or {}
    style_names = sorted({style for cells in cell_styles.values() for style in cells.values()})
    ct = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
          '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
          '<Default Extension="xml" ContentType="application/xml"/>',
          '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>']
    for i in range(len(sheets)):
        ct.append(f'<Override PartName="/xl/worksheets/sheet{i+1}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>')
    if style_names:
        ct.append('<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>')
    ct.append('</Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    wb = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
          '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>']
    wbrels = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">']
    for i, (name, _) in enumerate(sheets):
        wb.append(f'<sheet name="{name}" sheetId="{i+1}" r:id="rId{i+1}"/>')
        wbrels.append(f'<Relationship Id="rId{i+1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet{i+1}.xml"/>')
    wb.append('</sheets><definedNames>')
    for name, ref in workbook_names:
        wb.append(f'<definedName name="{name}">{escape(ref)}</definedName>')
    for name, sheet, ref in names:
        wb.append(f'<definedName name="{name}" localSheetId="{sheet}" hidden="1">{escape(ref)}</definedName>')
    wb.append('</definedNames>')
    if calculation:
        wb.append('<calcPr' + "".join(f' {k}="{v}"' for k, v in calculation.items()) + '/>')
    wb.append('</workbook>')
    if style_names:
        wbrels.append(f'<Relationship Id="rId{len(sheets)+1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>')
    wbrels.append('</Relationships>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", "".join(ct))
        z.writestr("_rels/.rels", rels)
        z.writestr("xl/workbook.xml", "".join(wb))
        z.writestr("xl/_rels/workbook.xml.rels", "".join(wbrels))
        if style_names:
            n = len(style_names) + 1
            z.writestr("xl/styles.xml", "".join([
                '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">',
                '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>',
                '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>',
                '<borders count="1"><border/></borders>',
                f'<cellStyleXfs count="{n}">' + '<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>' * n + '</cellStyleXfs>',
                f'<cellXfs count="{n}">' + "".join(f'<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="{k}"/>' for k in range(n)) + '</cellXfs>',
                f'<cellStyles count="{n}"><cellStyle name="Normal" xfId="0" builtinId="0"/>'
                + "".join(f'<cellStyle name="{escape(name)}" xfId="{k + 1}"/>' for k, name in enumerate(style_names)) + '</cellStyles>',
                '</styleSheet>']))
        for i, (_, cells) in enumerate(sheets):
            styled = cell_styles.get(i, {})
            rows = {}
            for cell, value in cells.items():
                r = int("".join(ch for ch in cell if ch.isdigit()))
                rows.setdefault(r, []).append((cell, value))
            xml = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
            for r in sorted(rows):
                xml.append(f'<row r="{r}">')
                for cell, value in sorted(rows[r]):
                    style = f' s="{style_names.index(styled[cell]) + 1}"' if cell in styled else ''
                    if isinstance(value, str) and value.startswith("="):
                        xml.append(f'<c r="{cell}"{style}><f>{escape(value[1:])}</f></c>')
                    elif isinstance(value, str):
                        xml.append(f'<c r="{cell}"{style} t="inlineStr"><is><t>{escape(value)}</t></is></c>')
                    else:
                        xml.append(f'<c r="{cell}"{style}><v>{value}</v></c>')
                xml.append('</row>')
            xml.append('</sheetData></worksheet>')
            z.writestr(f"xl/worksheets/sheet{i+1}.xml", "".join(xml))
