#!/usr/bin/python3
"""How the interpreter reads formulas that the engines then trust, on the road a user takes
(Ambrel32.xll registered, `xlhost solve`), on the recalculation road (solver_int 2, solver_dia 1) and
the interpreter road (solver_int 1 with solver_dia 3 or 5). Values by hand:

- Text built from a variable depends on it: COUNTIF(D1:D3,"<"&A1)*10-A2 (D1:D3 = 2, 5, 8) steps at
  2, 5 and 8; IF(A1&""="7",100,0)+A1-A2 jumps at 7; LEN(A1&"")+A2 counts the digits of A1;
  SUMIF(D1:D3,"<"&A1,D1:D3)-A2 steps. None is linear: the simplex engine answers 7.
- 3*A1^1+2*A2 is linear: maximised with A1 + A2 <= 10, A1, A2 >= 0, it is 30 at (10, 0).
- SUMIF and SUMIFS over variables give them their derivatives: maximising SUMIF(B1:B3,">0") with
  B1:B3 <= 10 from (1, 2, 3) is 30 at (10, 10, 10) by GRG; the same through SUMIFS, and through
  whole columns of another sheet (SUMIF(Sheet2!A:A,">0",Sheet2!B:B)+B1+B3, Sheet2!B1 = B2).
- B3^0.62-0.001*B3 is largest where 0.62 B3^-0.38 = 0.001, B3 = 620^(1/0.38) = 22,304,843.6, with
  value 0.001 B3 (1/0.62 - 1) = 13,670.71; GRG reaches it from 1E9 and 4.6E8, where its first step
  meets the bound B3 >= 0 (the slope of B3^0.62 is infinite there; the derivative the interpreter
  gives is that of a difference step inside).
- TRANSPOSE of 32,768 cells and more: SUMPRODUCT(TRANSPOSE(Sheet2!A1:A32768))+A1 (ones) with
  A1 <= 9 is 32,777; {=SUM(TRANSPOSE(Sheet2!A1:D40000))+A1} with 1, 2 and 3 in Sheet2 (the 2 in
  its last row) is 15.
- An array formula the spreadsheet cannot read, {=SUM(B1:B3}, in the objective: result 12 naming
  its cell.

    test_formula_reading_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest
import zipfile

from xlhost_road import RoadCase, write_book

RECALCULATION = [("solver_int", "2"), ("solver_dia", "1")]
ROADS = {
    "recalculation": RECALCULATION,
    "interpreter-dia5": [("solver_int", "1"), ("solver_dia", "5")],
    "interpreter-dia3": [("solver_int", "1"), ("solver_dia", "3")],
}
INTERPRETER_ROADS = {k: v for k, v in ROADS.items() if k != "recalculation"}
NOT_OF_ITS_KIND = "The linearity conditions required by this Solver engine are not satisfied."
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."
GRG, SIMPLEX = "1", "2"
POWER_OPTIMUM, POWER_POINT = 13670.7106106818, 620 ** (1 / 0.38)


def model_book(path, sheets, variables, objective, goal, constraints, engine, road, array=None):
    """A workbook with the model's hidden names on its first sheet; `constraints` as (left, relation,
    right) with the relation codes of the model (1 <=, 2 =, 3 >=); `array`: a cell of the first sheet
    whose formula is an array formula."""
    names = [("solver_adj", f"Sheet1!{variables}"), ("solver_opt", f"Sheet1!{objective}"), ("solver_typ", goal),
             ("solver_eng", engine), ("solver_neg", "1"), ("solver_num", str(len(constraints)))]
    for k, (left, relation, right) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", f"Sheet1!{left}"), (f"solver_rel{k}", relation), (f"solver_rhs{k}", right)]
    write_book(path, sheets, [(name, 0, value) for name, value in names + list(road)])
    if array:
        with zipfile.ZipFile(path) as z:
            parts = {n: z.read(n) for n in z.namelist()}
        xml = parts["xl/worksheets/sheet1.xml"].decode("utf-8")
        parts["xl/worksheets/sheet1.xml"] = xml.replace(
            f'<c r="{array}"><f>', f'<c r="{array}"><f t="array" ref="{array}">').encode("utf-8")
        with zipfile.ZipFile(path, "w") as z:
            for n, data in parts.items():
                z.writestr(n, data)


class FormulaReadingRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, name, *model, **options):
        book = os.path.join(self.folder.name, name + ".xlsx")
        model_book(book, *model, **options)
        rc, out, err = self.run_xlhost("solve", book, "--quiet")
        self.assertEqual(rc, 0, err + out)
        first = out.splitlines()[0]
        # A cell that shows an error value ("#NAME?") has no number to read.
        values = {}
        for line in out.splitlines()[1:]:
            parts = line.split("\t")
            if parts[0] in ("Objective", "Variable") and len(parts) == 3 and not parts[2].startswith("#"):
                values[parts[1]] = float(parts[2])
        return int(first.split("\t")[0].split()[1]), (first.split("\t", 1)[1] if "\t" in first else ""), values

    def test_text_built_from_a_variable_is_not_linear(self):
        box = [("$A$1:$A$2", "1", "10")]
        data = {"A1": 0, "A2": 0, "D1": 2, "D2": 5, "D3": 8}
        cases = ['=COUNTIF($D$1:$D$3,"<"&A1)*10-A2', '=IF(A1&""="7",100,0)+A1-A2', '=LEN(A1&"")+A2',
                 '=SUMIF($D$1:$D$3,"<"&A1,$D$1:$D$3)-A2']
        for road_name, road in INTERPRETER_ROADS.items():
            for k, objective in enumerate(cases):
                with self.subTest(road=road_name, objective=objective):
                    result, message, values = self.solve(f"text-{road_name}-{k}", [("Sheet1", dict(data, B1=objective))],
                                                         "$A$1:$A$2", "$B$1", "1", box, SIMPLEX, road)
                    self.assertEqual((result, message), (7, NOT_OF_ITS_KIND))
                    self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (0, 0))

    def test_a_power_of_one_is_linear(self):
        for road_name, road in ROADS.items():
            with self.subTest(road=road_name):
                result, message, values = self.solve(
                    f"one-{road_name}", [("Sheet1", {"A1": 0, "A2": 0, "D1": "=3*A1^1+2*A2", "D2": "=A1+A2"})],
                    "$A$1:$A$2", "$D$1", "1", [("$D$2", "1", "10")], SIMPLEX, road)
                self.assertEqual((result, message), (0, FOUND))
                self.assertAlmostEqual(values["Sheet1!$D$1"], 30, places=9)
                self.assertAlmostEqual(values["Sheet1!$A$1"], 10, places=9)

    def test_conditional_sums_give_their_cells_their_derivatives(self):
        start = {"B1": 1, "B2": 2, "B3": 3}
        cases = [
            ("SUMIF", [("Sheet1", dict(start, D1='=SUMIF(B1:B3,">0")'))]),
            ("SUMIFS", [("Sheet1", dict(start, D1='=SUMIFS(B1:B3,B1:B3,">0")'))]),
            ("whole columns", [("Sheet1", dict(start, D1='=SUMIF(Sheet2!A:A,">0",Sheet2!B:B)+B1+B3')),
                               ("Sheet2", {"A1": 1, "A2": -1, "B1": "=Sheet1!B2", "B2": 5})]),
        ]
        for road_name, road in ROADS.items():
            for name, sheets in cases:
                with self.subTest(road=road_name, case=name):
                    result, message, values = self.solve(f"sumif-{road_name}-{name}", sheets, "$B$1:$B$3", "$D$1",
                                                         "1", [("$B$1:$B$3", "1", "10")], GRG, road)
                    self.assertIn(result, (0, 1), message)
                    self.assertAlmostEqual(values["Sheet1!$D$1"], 30, places=5)

    def test_a_fractional_power_from_far_above_its_optimum(self):
        for road_name, road in ROADS.items():
            for start in (1e9, 4.6e8):
                with self.subTest(road=road_name, start=start):
                    result, message, values = self.solve(
                        f"power-{road_name}-{start:g}", [("Sheet1", {"B3": start, "D1": "=B3^0.62-0.001*B3"})],
                        "$B$3", "$D$1", "1", [], GRG, road)
                    self.assertIn(result, (0, 1), message)
                    self.assertAlmostEqual(values["Sheet1!$D$1"], POWER_OPTIMUM, delta=1e-6 * POWER_OPTIMUM)
                    self.assertAlmostEqual(values["Sheet1!$B$3"], POWER_POINT, delta=1e-2 * POWER_POINT)

    def test_transposed_arrays_of_more_than_32767_cells(self):
        ones = {f"A{r}": 1 for r in range(1, 32769)}
        cases = [
            ("32768 cells", [("Sheet1", {"A1": 1, "D1": "=SUMPRODUCT(TRANSPOSE(Sheet2!A1:A32768))+A1"}),
                             ("Sheet2", ones)], None, 32777),
            ("four columns of 40000 rows", [("Sheet1", {"A1": 1, "D1": "=SUM(TRANSPOSE(Sheet2!A1:D40000))+A1"}),
                                            ("Sheet2", {"A1": 1, "A40000": 2, "B5": 3})], "D1", 15),
        ]
        for road_name, road in ROADS.items():
            for name, sheets, array, optimum in cases:
                with self.subTest(road=road_name, case=name):
                    result, message, values = self.solve(f"transpose-{road_name}-{len(sheets[1][1])}", sheets, "$A$1",
                                                         "$D$1", "1", [("$A$1", "1", "9")], GRG, road, array=array)
                    self.assertEqual(result, 0, message)
                    self.assertAlmostEqual(values["Sheet1!$D$1"], optimum, places=6)

    def test_an_unreadable_array_formula_is_named_by_its_cell(self):
        for road_name, road in ROADS.items():
            with self.subTest(road=road_name):
                result, message, _ = self.solve(
                    f"unread-{road_name}", [("Sheet1", {"B1": 1, "B2": 2, "B3": 3, "D1": "=SUM(B1:B3"})],
                    "$B$1:$B$3", "$D$1", "1", [("$B$1:$B$3", "1", "9")], GRG, road, array="D1")
                self.assertEqual(result, 12, message)
                self.assertIn("at cell $D$1.", message)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
