#!/usr/bin/python3
"""The object model's view of a model already on a sheet, on the road a user takes: object lines
run by `xlhost run` read the blocks, bounds, current blocks and engine that the hidden names hold,
and a constraint added by a recorder line shows once the problem rebuilds its blocks.

    test_object_model_sync_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

EXAMPLES = None


def model_names(sheet, variables, constraints, objective=None, typ=1, val=None):
    """Hidden names of a model on sheet index `sheet`: variable names [(name, ref)], constraints
    [(number, lhs, relation, rhs)], an objective cell."""
    names = [(name, sheet, ref) for name, ref in variables]
    for number, lhs, relation, rhs in constraints:
        names += [(f"solver_lhs{number}", sheet, lhs), (f"solver_rel{number}", sheet, str(relation)),
                  (f"solver_rhs{number}", sheet, rhs)]
    if constraints:
        names.append(("solver_num", sheet, str(max(c[0] for c in constraints))))
    if objective:
        names.append(("solver_opt", sheet, objective))
    names.append(("solver_typ", sheet, str(typ)))
    if val is not None:
        names.append(("solver_val", sheet, str(val)))
    return names


class ObjectModelSyncRoad(RoadCase):
    def run_lines(self, book, lines):
        script = os.path.join(self.folder.name, "objects.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        rc, out, err = self.run_xlhost("run", book, script)
        self.assertEqual(rc, 0, err)
        return out.splitlines()

    def test_product_mix_blocks_objective_and_engine(self):
        # The example's names: solver_adj $B$4:$D$4 (non-negative), constraint 1 $E$8:$E$10 <= $F$8:$F$10
        # (200, 60, 0 ... the resources), objective $F$12, engine 2 (the simplex).
        self.register()
        out = self.run_lines(os.path.join(EXAMPLES, "product-mix.xlsx"), [
            'Set p = CreateObject("Ambrel32.Problem")',
            "p.Init",
            "Print p.Variables.Count, p.Functions.Count",
            "Set v = p.Variables.Item(0)",
            "Print v.Name, v.Size, v.LowerBound.Item(2), v.UpperBound.Item(2), v.IntegerType.Item(1)",
            "For Each f In p.Functions",
            "  Print f.Name, f.FunctionType, f.Size, f.LowerBound.Item(0), f.UpperBound.Item(0)",
            "Next f",
            "Print p.FcnObjective.Name, p.FcnConstraint.Name, p.VarDecision.Name",
            "Print p.Engine.Name",
        ])
        self.assertEqual(out, [
            "1\t2",
            "$B$4:$D$4\t3\t0\t1E+30\t0",
            "$E$8:$E$10\t8\t3\t-1E+30\t200",
            "$F$12\t4\t1\t-1E+30\t1E+30",
            "$F$12\t$E$8:$E$10\t$B$4:$D$4",
            "Standard LP/Quadratic",
        ])

    def test_a_recorded_constraint_shows_after_the_rebuild(self):
        self.register()
        out = self.run_lines(os.path.join(EXAMPLES, "product-mix.xlsx"), [
            "Sub Mixed()",
            '    Set p = CreateObject("Ambrel32.Problem")',
            "    p.Init",
            "    Print p.Functions.Count",
            '    SolverAdd CellRef:="$F$12", Relation:=1, FormulaText:="2000"',
            # The blocks never follow the names by themselves: the old view stays until a rebuild.
            "    Print p.Functions.Count",
            "    p.Init",
            "    Set f = p.Functions.Item(1)",
            "    Print p.Functions.Count, f.Name, f.FunctionType, f.UpperBound.Item(0), p.FcnConstraint.Name",
            "End Sub",
        ])
        self.assertEqual(out, ["2", "SolverAdd\t0", "2", "3\t$F$12\t8\t2000\t$F$12"])

    def test_variable_names_with_gaps_and_without_the_first(self):
        # Cases: (sheet, variable names, blocks expected with their sizes).
        cases = [
            ("Gap", [("solver_adj1", "Gap!$A$1:$B$1"), ("solver_adj2", "Gap!$A$2"), ("solver_adj4", "Gap!$A$3")],
             ["2", "1"]),
            ("Only", [("solver_adj", "Only!$A$1:$C$1")], ["3"]),
            ("Both", [("solver_adj", "Both!$A$1"), ("solver_adj1", "Both!$A$2:$A$3")], ["1", "2"]),
        ]
        sheets, names = [], []
        for i, (sheet, variables, _) in enumerate(cases):
            sheets.append((sheet, {"A1": 1, "A2": 2, "A3": 3, "B1": 4, "C1": 5, "D1": "=A1+A2"}))
            names += model_names(i, variables, [(1, f"{sheet}!$D$1", 1, "10")], f"{sheet}!$D$1")
        book = os.path.join(self.folder.name, "gaps.xlsx")
        write_book(book, sheets, names)
        self.register()
        for i, (sheet, _, sizes) in enumerate(cases):
            # The worksheet by its collection's Item, or by the collection called with the name.
            worksheet = f'Worksheets.Item("{sheet}")' if i % 2 == 0 else f'Worksheets("{sheet}")'
            with self.subTest(sheet=sheet):
                out = self.run_lines(book, [
                    'Set p = CreateObject("Ambrel32.Problem")',
                    f"p.Init {worksheet}",
                    "Print p.Variables.Count",
                    "For Each v In p.Variables",
                    "  Print v.Size",
                    "Next v",
                ])
                self.assertEqual(out, [str(len(sizes))] + sizes)

    def test_integer_constraint_target_objective_and_current_blocks(self):
        # Three constraints, the second an integer constraint on a variable cell: constraint blocks
        # for 1 and 3 only, then the objective with the target value as both bounds.
        cells = {"A1": 1, "A2": 2, "C1": "=A1+A2", "C2": "=A1-A2", "C3": "=A1+2*A2"}
        names = model_names(0, [("solver_adj", "M!$A$1:$A$2")],
                            [(1, "M!$C$1", 1, "10"), (2, "M!$A$2", 4, '"integer"'), (3, "M!$C$2", 3, "-4")],
                            "M!$C$3", typ=3, val=5)
        book = os.path.join(self.folder.name, "integer.xlsx")
        write_book(book, [("M", cells)], names)
        self.register()
        out = self.run_lines(book, [
            'Set p = CreateObject("Ambrel32.Problem")',
            "p.Init",
            "Set v = p.Variables.Item(0)",
            "Print p.Variables.Count, v.IntegerType.Item(0), v.IntegerType.Item(1)",
            "Print p.Functions.Count",
            "For Each f In p.Functions",
            "  Print f.Name, f.FunctionType, f.LowerBound.Item(0), f.UpperBound.Item(0)",
            "Next f",
            "Print p.FcnConstraint.Name, p.FcnObjective.Name",
        ])
        self.assertEqual(out, [
            "1\t0\t1",
            "3",
            "$C$1\t8\t-1E+30\t10",
            "$C$2\t8\t-4\t1E+30",
            "$C$3\t4\t5\t5",
            "$C$2\t$C$3",
        ])

    def test_second_order_cones_over_one_block(self):
        # Two second-order cones over cells of one block: start type 2, then 1; a rotated cone last:
        # start type 4, then 3; cone numbers from 1.
        cells = {"A1": 1, "A2": 0, "A3": 0, "A4": 1, "A5": 0, "A6": 1, "A7": 1, "A8": 0, "C1": "=A1+A4+A6"}
        names = model_names(0, [("solver_adj", "C!$A$1:$A$9")],
                            [(1, "C!$A$1:$A$3", 7, '"soc"'), (2, "C!$A$4:$A$5", 7, '"soc"'),
                             (3, "C!$A$6:$A$8", 8, '"src"')], "C!$C$1", typ=2)
        book = os.path.join(self.folder.name, "cones.xlsx")
        write_book(book, [("C", cells)], names)
        self.register()
        out = self.run_lines(book, [
            'Set p = CreateObject("Ambrel32.Problem")',
            "p.Init",
            "Set v = p.Variables.Item(0)",
            "For i = 0 To 8",
            "  Print v.ConeType.Item(i), v.ConeIndex.Item(i)",
            "Next i",
        ])
        self.assertEqual(out, ["2\t1", "1\t1", "1\t1", "2\t2", "1\t2", "4\t3", "3\t3", "3\t3", "0\t0"])

    def test_a_sheet_without_variables(self):
        book = os.path.join(self.folder.name, "empty.xlsx")
        write_book(book, [("E", {"A1": 1})], [("solver_typ", 0, "1")])
        self.register()
        out = self.run_lines(book, [
            'Set p = CreateObject("Ambrel32.Problem")',
            "p.Init",
            "Print p.Variables.Count, p.Functions.Count",
            "On Error Resume Next",
            "Set v = p.VarDecision",
            "Print Err.Number <> 0",
        ])
        self.assertEqual(out, ["0\t0", "True"])


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
