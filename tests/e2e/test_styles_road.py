#!/usr/bin/python3
"""Named styles through xlhost's object lines: a style's number format is shown by its cells that
have none of their own, Find over shown values finds them, Copy to a destination carries formulas,
formats and styles, and DeleteNumberFormat returns the cells to General. Expected texts are worked
by hand from the format "[$Wuvex-1] #,##0.00".

    test_styles_road.py XLHOST EXAMPLES_FOLDER
"""
import os
import subprocess
import sys
import tempfile
import unittest

XLHOST = EXAMPLES = None

SCRIPT = """\
Set st = ActiveWorkbook.Styles.Add("Adjustable")
Set sh = ActiveWorkbook.Sheets.Add
sh.Range("B2:C3").Value = 1234.5
sh.Range("D2").Formula = "=B2*2"
sh.Range("C3").Style = "Adjustable"
sh.Range("D2").Style = "Adjustable"
sh.Range("B3").NumberFormat = "0.0"
sh.Range("B3").Style = "Adjustable"
st.NumberFormat = "[$Wuvex-1] #,##0.00"
Print sh.Range("C3").Text, sh.Range("D2").Text, sh.Range("B3").Text, sh.Range("B2").Text
Print sh.UsedRange.Find("Wuvex", sh.Range("D3"), -4163, 2).Address
Print sh.UsedRange.FindNext(sh.Range("D2")).Address
sh.Range("B2:D3").Copy sh.Range("F6")
Print sh.Range("H6").Formula, sh.Range("H6").Text, sh.Range("G7").Style.Name
ActiveWorkbook.DeleteNumberFormat "0.0"
Print sh.Range("B3").Text
"""


class StylesRoad(unittest.TestCase):
    def test_a_styles_number_format_on_the_road(self):
        with tempfile.TemporaryDirectory() as tmp:
            script = os.path.join(tmp, "styles.txt")
            with open(script, "w") as f:
                f.write(SCRIPT)
            p = subprocess.run([XLHOST, "run", os.path.join(EXAMPLES, "product-mix.xlsx"), script,
                                "--registry", os.path.join(tmp, "registry.txt")],
                               capture_output=True, text=True, timeout=120)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(p.stdout.splitlines(), [
                # C3 and D2 show the style's format; B3 its own; B2 has no style.
                "Wuvex 1,234.50\tWuvex 2,469.00\t1234.5\t1234.5",
                "$D$2",   # the first shown marker after D3, wrapping round by rows
                "$C$3",
                "=F6*2\tWuvex 2,469.00\tAdjustable",
                "Wuvex 1,234.50",  # its own format deleted: the style's shows
            ])


if __name__ == "__main__":
    XLHOST, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]])
