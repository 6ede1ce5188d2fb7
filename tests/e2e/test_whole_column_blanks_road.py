#!/usr/bin/python3
"""Whole columns and rows keep their blank rows: models whose coefficients count or index the blank
cells of a whole column (COUNTBLANK, COUNTIF and COUNTIFS with a criterion that blanks meet, SUMIF
over them, comparisons inside SUMPRODUCT, ROWS, INDEX and MATCH past the cells in use) or of a whole
row, solved by `xlhost solve` on the interpreter road (solver_int 1, solver_dia 5, the dialogs'
road) and on the recalculation road (solver_int 2); each optimum checked against the value computed
by hand beside it. Column C holds 2, 3 and 5 in C1:C3 and nothing else: of its 1,048,576 cells
1,048,573 are blank.

    test_whole_column_blanks_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import sys
import unittest

from xlhost_road import RoadCase
from test_range_idioms_road import best, skeleton
import test_range_idioms_road as idioms

# C1:C3 2, 3, 5 and nothing else in column C (nor in D); a lookup list in E1:F3 (a 2, b 7, c 1);
# row 6 A6 4 and B6 6, the last row in use, so that C4:C6 are blank inside the used range too.
DATA = {"C1": 2, "C2": 3, "C3": 5, "E1": "a", "F1": 2, "E2": "b", "F2": 7, "E3": "c", "F3": 1, "A6": 4, "B6": 6}
BLANKS = 1048576 - 3
# (idiom, objective, optimum by hand): max c1 X1 + c2 X2 with X1 + X2 <= 4, X1, X2 <= 3.
CASES = [
    ("COUNTBLANK of a whole column", "=X1*COUNTBLANK(C:C)+X2*500000", best(BLANKS, 500000)),
    ("COUNTIF of a whole column, blank criterion", '=X1*COUNTIF(C:C,"")+X2*500000', best(BLANKS, 500000)),
    ("COUNTIF of a whole column, a criterion blanks meet", '=X1*COUNTIF(C:C,"<>3")+X2*500000',
     best(1048575, 500000)),
    ("COUNTIFS of whole columns", '=X1*COUNTIFS(C:C,"",D:D,"")+X2*500000', best(BLANKS, 500000)),
    ("SUMIF over the blank rows of a whole column", '=X1*SUMIF(C:C,"",A:A)+X2', best(4, 1)),  # A6
    ("a comparison inside SUMPRODUCT", "=X1*SUMPRODUCT(--(C:C=0))+X2*500000", best(BLANKS, 500000)),
    ("a comparison times a variable inside SUMPRODUCT", "=SUMPRODUCT((C:C=0)*X1)+X2*500000",
     best(BLANKS, 500000)),
    ("ROWS of a whole column", "=X1*ROWS(C:C)+X2*500000", best(1048576, 500000)),
    ("INDEX past the cells in use", "=X1*(INDEX(C:C,10)+1)+X2*2", best(1, 2)),  # C10 is blank: 0
    ("MATCH in whole columns", '=X1*INDEX(F:F,MATCH("c",E:E,0))+X2*MATCH(5,C:C,0)', best(1, 3)),
    ("AVERAGE of a whole column, unaffected", "=X1*AVERAGE(C:C)+X2*3", best(10 / 3, 3)),
    ("COUNTBLANK of a whole row", "=X1*COUNTBLANK(6:6)+X2*10000", best(16384 - 2, 10000)),
    ("COLUMNS of a whole row", "=X1*COLUMNS(6:6)+X2*10000", best(16384, 10000)),
]


class WholeColumnBlanksRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    # The range road's workbook, solve on each road and check of the optimum on both.
    book = idioms.RangeIdiomsRoad.book
    solve = idioms.RangeIdiomsRoad.solve
    assertOptimum = idioms.RangeIdiomsRoad.assertOptimum

    def test_blank_rows_of_whole_columns_and_rows_count_on_both_roads(self):
        for idiom, objective, expected in CASES:
            with self.subTest(idiom):
                cells, names = skeleton(objective)
                cells.update(DATA)
                book = self.book([("Sheet1", cells)], names)
                self.assertOptimum(book, "Sheet1!$Y$1", expected, places=4)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
