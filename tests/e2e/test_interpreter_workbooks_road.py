#!/usr/bin/python3
"""Workbooks read on the interpreter road (solver_int 1, solver_mda 1, solver_dia 2) through xlhost:
each model here reaches the recalculation road's (solver_int 2) result and optimum, or, where the
interpreter cannot compute what the spreadsheet computes, stops with a message naming the cell and
leaves every cell as it was.

    test_interpreter_workbooks_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest
import zipfile

from xlhost_road import RoadCase, write_book
import test_interpreter_road as road
import test_vba_road as vba
from test_interpreter_road import INTERPRETER, RECALCULATION, with_options

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def model_names(objective, variables, constraints, *, typ=1, eng=2, lin=1, neg=1, extra=()):
    """The hidden names of a model on the first sheet: constraints [(lhs, relation, rhs)]."""
    names = [("solver_adj", variables), ("solver_opt", objective), ("solver_typ", str(typ)),
             ("solver_eng", str(eng)), ("solver_lin", str(lin)), ("solver_neg", str(neg)),
             ("solver_num", str(len(constraints)))]
    for k, (lhs, rel, rhs) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", lhs), (f"solver_rel{k}", str(rel)), (f"solver_rhs{k}", str(rhs))]
    return names + list(extra)

# Worksheet functions fed by a variable: min (F(A1) - F(B1))^2 over lo <= A1 <= hi, with F strictly
# monotone there and B1 a constant, so the optimum is A1 = B1 whatever F computes. Many of these
# have no exact derivative in the interpreter; those calls are differenced alone inside their formula.
SWEEP = [
    ("NORMSDIST({x})", -2, 2), ("NORMSINV({x})", 0.1, 0.9), ("NORMDIST({x},1,2,TRUE)", -2, 3),
    ("NORMINV({x},1,2)", 0.1, 0.9), ("LOGNORMDIST({x},0,1)", 0.5, 3), ("LOGINV({x},0,1)", 0.1, 0.9),
    ("GAMMADIST({x},2,1.5,TRUE)", 0.5, 5), ("GAMMAINV({x},2,1.5)", 0.1, 0.9), ("GAMMALN({x})", 2, 6),
    ("BETADIST({x},2,3)", 0.1, 0.9), ("BETAINV({x},2,3)", 0.1, 0.9), ("TDIST({x},5,1)", 0.5, 3),
    ("TINV({x},5)", 0.1, 0.9), ("CHIDIST({x},4)", 1, 8), ("CHIINV({x},4)", 0.1, 0.9),
    ("FDIST({x},3,7)", 0.5, 4), ("FINV({x},3,7)", 0.1, 0.9), ("EXPONDIST({x},2,TRUE)", 0.1, 2),
    ("WEIBULL({x},2,1.5,TRUE)", 0.2, 3), ("BINOMDIST(3,10,{x},TRUE)", 0.1, 0.7), ("POISSON(3,{x},TRUE)", 1, 6),
    ("CONFIDENCE({x},2,50)", 0.05, 0.5), ("ERF({x})", 0.1, 1.5), ("ERFC({x})", 0.1, 1.5),
    ("BESSELJ({x},1)", 0.2, 1.5), ("BESSELY({x},1)", 0.5, 1.8), ("BESSELI({x},1)", 0.2, 2),
    ("BESSELK({x},1)", 0.3, 2), ("RATE(36,-{x},10000)", 300, 400),
    ("YIELD(DATE(2008,2,15),DATE(2017,11,15),0.0575,{x},100,2)", 90, 105),
    ("PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,{x},100,2)", 0.03, 0.08),
    ('CONVERT({x},"lbm","kg")', 1, 5), ("MEDIAN({x},1,5)", 1.5, 4.5), ("STDEV({x},1,2)", 2.5, 6),
    ("VAR({x},1,2)", 2.5, 6), ("DEVSQ({x},1,2)", 2.5, 6), ("GEOMEAN({x},2,4)", 1, 6),
    ("HARMEAN({x},2,4)", 1, 6), ("FISHER({x})", -0.8, 0.8), ("FISHERINV({x})", -1, 1),
    ("STANDARDIZE({x},1,2)", -2, 3), ("PV(0.05,10,-{x})", 10, 100), ("FV(0.05,10,-{x})", 10, 100),
    ("PMT({x},36,-10000)", 0.001, 0.05), ("NPER({x},-100,1000)", 0.01, 0.08), ("NPV({x},100,200,300)", 0.01, 0.2),
    ("EFFECT({x},4)", 0.01, 0.2), ("NOMINAL({x},4)", 0.01, 0.2), ("SYD({x},100,5,1)", 200, 900),
    ("SINH({x})", -1, 2), ("COSH({x})", 0.2, 2), ("TANH({x})", -1, 1), ("ASINH({x})", -1, 2),
    ("ACOSH({x})", 1.2, 3), ("ATANH({x})", -0.8, 0.8), ("ASIN({x})", -0.8, 0.8), ("ACOS({x})", -0.8, 0.8),
    ("ATAN2(1,{x})", -2, 2), ("LOG({x},3)", 0.5, 5), ("POWER({x},2.5)", 0.5, 3), ("SUMSQ({x},1)", 0.5, 3),
]


def with_parts(path, added, edits):
    """The workbook file with parts added {name: text} and texts replaced in parts
    {name: [(old, new)]}, each once."""
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    for name, text in added.items():
        parts[name] = text.encode("utf-8")
    for name, replacements in edits.items():
        text = parts[name].decode("utf-8")
        for old, new in replacements:
            text = text.replace(old, new, 1)
        parts[name] = text.encode("utf-8")
    with zipfile.ZipFile(path, "w") as z:
        for n, data in parts.items():
            z.writestr(n, data)
    return path


def content_type(part, kind):
    return ("</Types>", f'<Override PartName="/{part}" '
            f'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.{kind}+xml"/></Types>')


def with_table(path, name, ref, columns, totals=False):
    """The workbook file with a table (name, its area on the first sheet, its column names, whether
    its last row is a totals row) added."""
    table = (f'{XML}<table xmlns="{MAIN}" id="1" name="{name}" displayName="{name}" ref="{ref}"'
             + (' totalsRowCount="1"' if totals else '') + f'><autoFilter ref="{ref}"/><tableColumns count="{len(columns)}">'
             + "".join(f'<tableColumn id="{k}" name="{c}"/>' for k, c in enumerate(columns, 1))
             + '</tableColumns></table>')
    rels = (f'{XML}<Relationships xmlns="{RELS}"><Relationship Id="rId1" Type="{REL}/table" '
            'Target="../tables/table1.xml"/></Relationships>')
    return with_parts(path, {"xl/tables/table1.xml": table, "xl/worksheets/_rels/sheet1.xml.rels": rels}, {
        "xl/worksheets/sheet1.xml": [
            (f'<worksheet xmlns="{MAIN}">', f'<worksheet xmlns="{MAIN}" xmlns:r="{REL}">'),
            ("</sheetData>", '</sheetData><tableParts count="1"><tablePart r:id="rId1"/></tableParts>')],
        "[Content_Types].xml": [content_type("xl/tables/table1.xml", "table")]})


def with_external_book(path, target, sheet, values):
    """The workbook file with a link to another workbook (file name target) whose sheet's values
    {cell: number} the file keeps; formulas refer to it as [1]sheet!cell."""
    cells = "".join(f'<cell r="{c}"><v>{v}</v></cell>' for c, v in values.items())
    link = (f'{XML}<externalLink xmlns="{MAIN}" xmlns:r="{REL}"><externalBook r:id="rId1"><sheetNames>'
            f'<sheetName val="{sheet}"/></sheetNames><sheetDataSet><sheetData sheetId="0"><row r="1">{cells}</row>'
            '</sheetData></sheetDataSet></externalBook></externalLink>')
    rels = (f'{XML}<Relationships xmlns="{RELS}"><Relationship Id="rId1" Type="{REL}/externalLinkPath" '
            f'Target="{target}" TargetMode="External"/></Relationships>')
    return with_parts(path, {"xl/externalLinks/externalLink1.xml": link,
                             "xl/externalLinks/_rels/externalLink1.xml.rels": rels}, {
        "xl/workbook.xml": [("</sheets>", '</sheets><externalReferences><externalReference r:id="rIdLink"/>'
                                          '</externalReferences>')],
        "xl/_rels/workbook.xml.rels": [("</Relationships>", f'<Relationship Id="rIdLink" Type="{REL}/externalLink" '
                                                            'Target="externalLinks/externalLink1.xml"/></Relationships>')],
        "[Content_Types].xml": [content_type("xl/externalLinks/externalLink1.xml", "externalLink")]})


class WorkbooksRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, sheets, names, sheet_names=(), workbook_names=(), name="model.xlsx"):
        """A workbook with the model's names on the first sheet, other sheet-level names
        [(name, sheetIndex, refersTo)] and workbook-level names [(name, refersTo)]."""
        path = os.path.join(self.folder.name, name)
        write_book(path, sheets, [(n, 0, v) for n, v in names] + list(sheet_names), workbook_names)
        return path

    solve = road.InterpreterRoad.solve
    assertSameSolution = road.InterpreterRoad.assertSameSolution
    with_module = vba.VbaRoad.with_module

    def test_sheet_level_names_are_read_from_the_formula_sheet(self):
        # cap is 20 for the workbook and 10 on Sheet2; own exists on Sheet2 alone. Sheet2's
        # constraint 3 A1 <= cap reads 10, Sheet1's A2 <= cap reads 20: max A1 + A2 is 10/3 + 20.
        sheets = [("Sheet1", {"A1": 1, "A2": 1, "B1": "=A2", "B2": "=cap", "C1": "=A1+A2"}),
                  ("Sheet2", {"B1": "=Sheet1!A1*own", "B2": "=cap"})]
        names = model_names("Sheet1!$C$1", "Sheet1!$A$1:$A$2",
                            [("Sheet2!$B$1", 1, "Sheet2!$B$2"), ("Sheet1!$B$1", 1, "Sheet1!$B$2")])
        book = self.book(sheets, names, sheet_names=[("cap", 1, "10"), ("own", 1, "3")],
                         workbook_names=[("cap", "20")])
        result, cells = self.assertSameSolution(book)
        self.assertEqual(result, 0)
        self.assertAlmostEqual(cells["Sheet1!$C$1"], 10 / 3 + 20, places=6)

    def check_sweep(self, sweep):
        """Each function of the sweep fed by a variable reaches the same optimum on both roads."""
        for formula, lo, hi in sweep:
            with self.subTest(formula):
                start, target = lo + 0.25 * (hi - lo), lo + 0.7 * (hi - lo)
                f = lambda cell: formula.replace("{x}", cell)
                sheets = [("Sheet1", {"A1": start, "B1": target, "C1": f"=({f('A1')}-{f('B1')})^2"})]
                names = model_names("Sheet1!$C$1", "Sheet1!$A$1", [("Sheet1!$A$1", 3, lo), ("Sheet1!$A$1", 1, hi)],
                                    typ=2, eng=1, lin=2, neg=2)
                interp_result, interp, out = self.solve(self.book(sheets, names), INTERPRETER)
                cells_result, cells, cells_out = self.solve(self.book(sheets, names), RECALCULATION)
                # The same result, except where exact derivatives meet the optimality conditions (0)
                # that differences through the cells stop one step short of (2).
                self.assertIn((interp_result, cells_result), {(0, 0), (1, 1), (2, 2), (0, 2)}, out + cells_out)
                self.assertAlmostEqual(interp["Sheet1!$A$1"], target, delta=1e-3 * (hi - lo), msg=out)
                self.assertAlmostEqual(cells["Sheet1!$A$1"], target, delta=1e-3 * (hi - lo), msg=cells_out)

    def test_functions_the_interpreter_lacks_are_computed_by_the_spreadsheet(self):
        # NORM.S.DIST fed by a variable: min (NORM.S.DIST(A1) - 0.8)^2 gives A1 = NORMSINV(0.8).
        sheets = [("Sheet1", {"A1": 0, "C1": "=(NORM.S.DIST(A1,TRUE)-0.8)^2"})]
        names = model_names("Sheet1!$C$1", "Sheet1!$A$1", [("Sheet1!$A$1", 3, -3), ("Sheet1!$A$1", 1, 3)],
                            typ=2, eng=1, lin=2, neg=2)
        result, cells = self.assertSameSolution(self.book(sheets, names), 5, {(0, 0), (0, 2), (2, 0), (2, 2)})
        self.assertAlmostEqual(cells["Sheet1!$A$1"], 0.8416212335729143, places=4)
        # STDEV.S over a range holding the variable: the sample variance of (x, 1, 2) is
        # (x^2 - 3x + 3) / 3, which is 4 at x = 1.5 + sqrt(11.25).
        sheets = [("Sheet1", {"A1": 3, "A2": 1, "A3": 2, "C1": "=(STDEV.S(A1:A3)-2)^2"})]
        names = model_names("Sheet1!$C$1", "Sheet1!$A$1", [("Sheet1!$A$1", 3, 2), ("Sheet1!$A$1", 1, 10)],
                            typ=2, eng=1, lin=2, neg=2)
        result, cells = self.assertSameSolution(self.book(sheets, names), 4, {(0, 0), (0, 2), (2, 0), (2, 2)})
        self.assertAlmostEqual(cells["Sheet1!$A$1"], 1.5 + 11.25 ** 0.5, places=3)
        # Linear: max 1 A1 + 2 A2 through XOR and CEILING.MATH, A1 + A2 <= MAXIFS(...) = 7, A1 <= 4.
        sheets = [("Sheet1", {"A1": 0, "A2": 0, "B1": 1, "B2": 0, "B3": 1.2, "B4": 3, "B5": 7, "B6": 9,
                              "C4": 1, "C5": 2, "C6": 0,
                              "D1": "=A1*XOR(B1>0,B2>0)+A2*CEILING.MATH(B3)", "D2": "=A1+A2",
                              "D3": '=MAXIFS(B4:B6,C4:C6,">0")+0*A1'})]
        names = model_names("Sheet1!$D$1", "Sheet1!$A$1:$A$2",
                            [("Sheet1!$D$2", 1, "Sheet1!$D$3"), ("Sheet1!$A$1", 1, 4)])
        result, cells = self.assertSameSolution(self.book(sheets, names))
        self.assertEqual(result, 0)
        self.assertAlmostEqual(cells["Sheet1!$D$1"], 14, places=6)

    def test_unknown_and_refused_functions_are_error_values_of_their_cells(self):
        # An unknown name is #NAME? and INDIRECT of a text naming nothing #REF!, in the cell: IFERROR
        # and ISERROR read them there and the model solves (max A1 <= 5 plus 7 and 0).
        cells = {"A1": 1, "B1": "=IFERROR(NOSUCHFUNCTION(1),7)", "B2": '=IFERROR(INDIRECT("nowhere"),0)',
                 "B3": "=0*ISERROR(INFO(\"osversion\"))", "C1": "=A1+B1+B2+B3"}
        names = model_names("Sheet1!$C$1", "Sheet1!$A$1", [("Sheet1!$A$1", 1, 5)])
        result, values = self.assertSameSolution(self.book([("Sheet1", cells)], names))
        self.assertEqual(result, 0)
        self.assertAlmostEqual(values["Sheet1!$C$1"], 12, places=6)
        # Where such a value reaches the model, the build stops naming the cell and the function.
        cells = dict(cells, C1="=A1+NOSUCHFUNCTION(A1)")
        path = with_options(self.book([("Sheet1", cells)], names), os.path.join(self.folder.name, "road.xlsx"),
                            INTERPRETER)
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        self.assertTrue(out.startswith("Result 12\t"), out)
        self.assertIn("NOSUCHFUNCTION at cell $C$1", out)
        self.assertIn("Variable\tSheet1!$A$1\t1\n", out)

    def test_a_start_point_outside_a_bound_is_no_error_of_the_model(self):
        # min (LN(A1) - 1)^2 with A1 >= 0.1 from A1 = -1: LN(-1) is an error only at the start
        # point the engines never evaluate; both roads reach A1 = e.
        sheets = [("Sheet1", {"A1": -1, "B1": "=(LN(A1)-1)^2"})]
        names = model_names("Sheet1!$B$1", "Sheet1!$A$1", [("Sheet1!$A$1", 3, 0.1), ("Sheet1!$A$1", 1, 10)],
                            typ=2, eng=1, lin=2, neg=2)
        result, cells = self.assertSameSolution(self.book(sheets, names), 4, {(0, 0), (0, 2), (2, 0), (2, 2)})
        self.assertAlmostEqual(cells["Sheet1!$A$1"], 2.718281828459045, places=4)

    def test_a_transformed_model_with_free_variables_asks_for_bounds(self):
        # min MAX(A1 - A2, A2 - A1) with free A1, A2: no M can be sized, so the run stops with 18
        # before any engine runs and the cells keep their values.
        sheets = [("Sheet1", {"A1": 1, "A2": 4, "B1": "=MAX(A1-A2,A2-A1)", "B2": "=A1+A2"})]
        names = model_names("Sheet1!$B$1", "Sheet1!$A$1:$A$2", [("Sheet1!$B$2", 3, 1)], typ=2, neg=2,
                            extra=[("solver_ntr", "1")])
        result, values, out = self.solve(self.book(sheets, names), INTERPRETER)
        self.assertEqual(result, 18, out)
        self.assertIn("bounds", out)
        self.assertEqual(values["Sheet1!$A$1"], 1)
        self.assertEqual(values["Sheet1!$A$2"], 4)

    def test_a_run_without_a_solution_leaves_the_cells_as_they_were(self):
        # max A1 + A2 with A1 - A2 >= 5 and ABS(A1 - A2) <= 1 for the simplex engine: the linearity
        # check refuses the model (7) after the engine moved; the cells keep the start (1, 1).
        sheets = [("Sheet1", {"A1": 1, "A2": 1, "B1": "=A1+A2", "B2": "=A1-A2", "B3": "=ABS(A1-A2)"})]
        names = model_names("Sheet1!$B$1", "Sheet1!$A$1:$A$2",
                            [("Sheet1!$B$2", 3, 5), ("Sheet1!$B$3", 1, 1), ("Sheet1!$A$1:$A$2", 1, 10)])
        result, values, out = self.solve(self.book(sheets, names), INTERPRETER)
        self.assertEqual(result, 7, out)
        self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (1, 1), out)

    def test_a_formula_the_spreadsheet_cannot_read_is_named_by_its_cell(self):
        sheets = [("Sheet1", {"A1": 1, "A2": 1, "B1": "=A1+A2", "B2": "=SUM(A1"})]
        names = model_names("Sheet1!$B$1", "Sheet1!$A$1:$A$2", [("Sheet1!$B$2", 1, 5), ("Sheet1!$A$1:$A$2", 1, 10)])
        result, values, out = self.solve(self.book(sheets, names), INTERPRETER)
        self.assertEqual(result, 12, out)
        self.assertIn("Invalid expression at cell $B$2.", out)
        self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (1, 1), out)

    def test_a_table_reference_reads_the_table_s_column(self):
        # max SUMPRODUCT(Items[Cost], A1:A3) with A1 + A2 + A3 <= 10 and each at most 4: the costs
        # 3, 5 and 2 give 4 * 5 + 4 * 3 + 2 * 2 = 36.
        sheets = [("Sheet1", {"A1": 0, "A2": 0, "A3": 0, "D1": "Name", "E1": "Cost", "D2": "a", "E2": 3,
                              "D3": "b", "E3": 5, "D4": "c", "E4": 2,
                              "B1": "=SUMPRODUCT(Items[Cost],A1:A3)", "B2": "=SUM(A1:A3)"})]
        names = model_names("Sheet1!$B$1", "Sheet1!$A$1:$A$3", [("Sheet1!$B$2", 1, 10), ("Sheet1!$A$1:$A$3", 1, 4)])
        book = with_table(self.book(sheets, names), "Items", "D1:E4", ["Name", "Cost"])
        rc, out, err = self.run_xlhost("eval", book, "SUM(Items[Cost])")
        self.assertEqual((rc, out.strip()), (0, "10"), err)
        result, cells = self.assertSameSolution(book)
        self.assertEqual(result, 0)
        self.assertAlmostEqual(cells["Sheet1!$B$1"], 36, places=6)

    def test_another_workbook_s_cells_are_constants_of_the_model(self):
        # max 3 A1 + 5 A2 with the prices of Other.xlsx, A1 + A2 <= 4 and A1 <= 3: 20. The
        # interpreter opens the closed book for reading; the cells show the values the link saved.
        sheets = [("Sheet1", {"A1": 0, "A2": 0, "B1": "=[1]Prices!A1*A1+[1]Prices!B1*A2", "B2": "=A1+A2"})]
        names = model_names("Sheet1!$B$1", "Sheet1!$A$1:$A$2", [("Sheet1!$B$2", 1, 4), ("Sheet1!$A$1", 1, 3)])
        book = with_external_book(self.book(sheets, names), "Other.xlsx", "Prices", {"A1": 3, "B1": 5})
        other = os.path.join(self.folder.name, "Other.xlsx")
        write_book(other, [("Prices", {"A1": 3, "B1": 5})], [])
        result, cells = self.assertSameSolution(book)
        self.assertEqual(result, 0)
        self.assertAlmostEqual(cells["Sheet1!$B$1"], 20, places=6)
        # The book's own values, not the link's saved ones: with a price of 6 for A1 the
        # interpreter's optimum is 6 * 3 + 5 * 1 = 23 (the cells keep showing the saved 3 until the
        # link is updated), and the book is closed again.
        write_book(other, [("Prices", {"A1": 6, "B1": 5})], [])
        result, values, out = self.solve(book, INTERPRETER)
        self.assertEqual(result, 0, out)
        self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (3, 1), out)
        # A linked book that is not there is an error naming it, never the saved values.
        os.remove(other)
        result, values, out = self.solve(book, INTERPRETER)
        self.assertEqual(result, 12, out)
        self.assertIn("The linked workbook cannot be opened: Other.xlsx at cell $B$1.", out)
        self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (0, 0), out)

    def test_a_refused_function_beside_smooth_terms_in_one_formula(self):
        # min (NORMSDIST(A1) - 0.8)^2 + (A2 - 1)^2 + (A3 - MEDIAN(A1:A2))^2 over [-3, 3]: NORMSDIST and
        # MEDIAN have no exact derivative in the interpreter and are differenced alone inside their
        # formula. The optimum: A1 = NORMSINV(0.8), A2 = 1, A3 = the median (mean) of the two. Exact
        # derivatives meet the optimality conditions (0) where differences through the cells stop
        # at convergence (1) or one step short (2).
        sheets = [("Sheet1", {"A1": 0, "A2": 0, "A3": 0,
                              "C1": "=(NORMSDIST(A1)-0.8)^2+(A2-1)^2+(A3-MEDIAN(A1:A2))^2"})]
        names = model_names("Sheet1!$C$1", "Sheet1!$A$1:$A$3",
                            [("Sheet1!$A$1:$A$3", 3, -3), ("Sheet1!$A$1:$A$3", 1, 3)], typ=2, eng=1, lin=2, neg=2)
        result, cells = self.assertSameSolution(self.book(sheets, names), 4, {(0, 0), (0, 1), (0, 2), (1, 1), (2, 1), (2, 2)})
        self.assertAlmostEqual(cells["Sheet1!$A$1"], 0.8416212335729143, places=4)
        self.assertAlmostEqual(cells["Sheet1!$A$2"], 1, places=4)
        self.assertAlmostEqual(cells["Sheet1!$A$3"], (1 + 0.8416212335729143) / 2, places=4)

    def test_the_application_s_iteration_settings(self):
        # The file's iteration settings become the application's (Iteration, MaxIterations,
        # MaxChange), which the object model reads and sets; a model of that workbook solves alike
        # on both roads.
        sheets = [("Sheet1", {"A1": 0, "A2": 0, "B1": "=2*A1+3*A2", "B2": "=A1+A2"})]
        names = model_names("Sheet1!$B$1", "Sheet1!$A$1:$A$2", [("Sheet1!$B$2", 1, 4), ("Sheet1!$A$1", 1, 3)])
        book = with_parts(self.book(sheets, names), {}, {"xl/workbook.xml": [
            ("</workbook>", '<calcPr calcId="191029" iterate="1" iterateCount="50" iterateDelta="0.0001"/></workbook>')]})
        script = os.path.join(self.folder.name, "settings.txt")
        with open(script, "w") as f:
            f.write("Print Application.Iteration, Application.MaxIterations, Application.MaxChange\n"
                    "Application.Iteration = False\nApplication.MaxIterations = 7\nApplication.MaxChange = 0.5\n"
                    "Print Application.Iteration, Application.MaxIterations, Application.MaxChange\n")
        rc, out, err = self.run_xlhost("run", book, script)
        self.assertEqual(rc, 0, err + out)
        self.assertEqual(out.split("\n")[:2], ["True\t50\t0.0001", "False\t7\t0.5"], out)
        result, cells = self.assertSameSolution(book)
        self.assertEqual(result, 0)
        self.assertAlmostEqual(cells["Sheet1!$B$1"], 12, places=6)

    def test_a_range_for_a_macro_function_of_an_unreadable_project_names_the_function(self):
        # The macro project is not trusted here, so SumSquares(A1:A2) cannot be handed its range.
        book = road.InterpreterRoad.written(self, vba.MODEL)
        result, values, out = vba.VbaRoad.solve(self, book, INTERPRETER, os.path.join(self.folder.name, "out.xlsx"))
        self.assertEqual(result, 12, out)
        self.assertIn("Access to the VBA project denied, so a range cannot be passed to this user-defined "
                      "function: SUMSQUARES at cell $B$2.", out)
        self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (0.5, 0.5))

    def test_an_array_formula_over_the_variables(self):
        # C1:C3 is one array formula {=A1:A3*B1:B3}; max SUM(C1:C3) = 2 A1 + 3 A2 + 4 A3 with
        # A1 + A2 + A3 <= 5 and each at most 2: 2 * 4 + 2 * 3 + 1 * 2 = 16.
        sheets = [("Sheet1", {"A1": 0, "A2": 0, "A3": 0, "B1": 2, "B2": 3, "B3": 4, "C1": "=A1:A3*B1:B3",
                              "D1": "=SUM(C1:C3)", "D2": "=SUM(A1:A3)"})]
        names = model_names("Sheet1!$D$1", "Sheet1!$A$1:$A$3", [("Sheet1!$D$2", 1, 5), ("Sheet1!$A$1:$A$3", 1, 2)])
        book = with_parts(self.book(sheets, names), {}, {
            "xl/worksheets/sheet1.xml": [('<c r="C1"><f>', '<c r="C1"><f t="array" ref="C1:C3">')]})
        rc, out, err = self.run_xlhost("show", book, "C1:C3")
        self.assertEqual(rc, 0, err)
        self.assertIn("Sheet1!C3\t0\t=A1:A3*B1:B3", out)  # the array's third cell
        result, cells = self.assertSameSolution(book)
        self.assertEqual(result, 0)
        self.assertAlmostEqual(cells["Sheet1!$D$1"], 16, places=6)


# The sweep as eight tests (test_functions_fed_by_a_variable_reach_the_same_optimum_1 ... _8), so
# that a long run can be split.
for _k in range(8):
    setattr(WorkbooksRoad, f"test_functions_fed_by_a_variable_reach_the_same_optimum_{_k + 1}",
            lambda self, k=_k: self.check_sweep(SWEEP[k::8]))


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    road.XLHOST, road.EXAMPLES, road.ADDIN = XLHOST, EXAMPLES, ADDIN
    del sys.argv[1:4]
    unittest.main()
