#!/usr/bin/python3
"""Writes the workbook files the .xlsx tests read, into the folder given on the command line.

openpyxl_model.xlsx  written by openpyxl: a model in hidden sheet-level solver_ names on two
                     sheets, shared formulas (patched in, as openpyxl writes none), an array
                     formula, a comment, a column width, a number format and a part of our own.
handmade.xlsx        written part by part: absolute and "../" targets, inline and escaped
                     strings, _xlfn. prefixes, a formula no engine can read with its cached value,
                     manual calculation, a chart sheet, a custom number format, merged cells, a
                     name that cannot be read, and a part of unknown kind.
tables_links.xlsx   written part by part: a table with header and totals rows and formulas that
                     name its parts, a link to another workbook whose cells and names the file
                     keeps (cached values as the writer computed them), and a what-if data table.
hidden_rows.xlsx    written part by part: rows hidden by an autofilter and by hand, a hidden column,
                     and SUBTOTAL and AGGREGATE over them, with the values the spreadsheet computes.
transition.xlsx     written part by part: the sheet Model with transition formula evaluation among
                     other sheet properties, and the sheet Plain without, the same cells on both, with
                     the values each computes.
not_a_zip.xlsx, no_content_types.xlsx, missing_sheet.xlsx, malformed_sheet.xlsx: bad files.
"""
import os
import re
import sys
import zipfile

import openpyxl
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName


def add_name(wb, ws, name, text, hidden=True):
    """A sheet-level name, with openpyxl 3.0's and 3.1's interfaces alike."""
    index = wb.sheetnames.index(ws.title)
    if hasattr(ws, "defined_names") and isinstance(getattr(ws, "defined_names"), dict):
        ws.defined_names[name] = DefinedName(name, localSheetId=index, hidden=hidden, attr_text=text)
    else:
        wb.defined_names.append(DefinedName(name, localSheetId=index, hidden=hidden, attr_text=text))


def rewrite_part(path, part, change):
    """Rewrites one part of an archive through `change(text) -> text`, adding `extra` parts."""
    with zipfile.ZipFile(path) as z:
        items = [(i, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in items:
            if info.filename == part:
                data = change(data.decode("utf-8")).encode("utf-8")
            z.writestr(info.filename, data)


def openpyxl_model(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Model"
    ws["A1"] = "Product"
    for col, (x, c) in zip("BCD", [(1, 10), (2, 20), (3, 30)]):
        ws[f"{col}2"] = x
        ws[f"{col}3"] = c
    ws["F10"] = "=SUMPRODUCT(B2:D2,B3:D3)"      # 1*10 + 2*20 + 3*30 = 140
    ws["F10"].number_format = "0.00"
    for r, (b, c) in zip((5, 6, 7), [(2, 3), (4, 5), (6, 7)]):
        ws[f"B{r}"] = b
        ws[f"C{r}"] = c
        ws[f"E{r}"] = f"=B{r}*C{r}"              # made one shared formula below: 6, 20, 42
    ws["G2"] = "=TRANSPOSE(B2:D2)*2"             # array formula over G2:G4: 2, 4, 6
    ws.formula_attributes["G2"] = {"t": "array", "ref": "G2:G4"}
    ws["B2"].comment = Comment("first variable", "tester")
    ws.column_dimensions["A"].width = 20
    other = wb.create_sheet("Other")
    other["A1"] = 5
    other["A2"] = "=A1*Rate"                     # 0.25
    for name, text in [("solver_opt", "Model!$F$10"), ("solver_typ", "1"), ("solver_adj", "Model!$B$2:$D$2"),
                       ("solver_num", "1"), ("solver_lhs1", "Model!$B$2:$D$2"), ("solver_rel1", "1"),
                       ("solver_rhs1", "10"), ("solver_eng", "2"), ("solver_neg", "1")]:
        add_name(wb, ws, name, text)
    add_name(wb, other, "solver_opt", "Other!$A$2")
    wb.defined_names.append(DefinedName("Rate", attr_text="0.05"))
    wb.save(path)

    def share(xml):
        xml = re.sub(r'<c r="E5"([^>]*)><f>B5\*C5</f>', r'<c r="E5"\1><f t="shared" ref="E5:E7" si="0">B5*C5</f>', xml)
        for r in (6, 7):
            xml = re.sub(rf'<c r="E{r}"([^>]*)><f>B{r}\*C{r}</f>', rf'<c r="E{r}"\1><f t="shared" si="0"/>', xml)
        assert xml.count('si="0"') == 3, "shared formula patch did not apply"
        return xml

    rewrite_part(path, "xl/worksheets/sheet1.xml", share)
    rewrite_part(path, "xl/_rels/workbook.xml.rels", lambda x: x.replace(
        "</Relationships>",
        '<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml" '
        'Target="../customXml/item1.xml"/></Relationships>'))
    with zipfile.ZipFile(path, "a") as z:
        z.writestr("customXml/item1.xml", "<keep xmlns=\"urn:test\">kept as it was</keep>")


MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RELS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
SML = "application/vnd.openxmlformats-officedocument.spreadsheetml."
# The package's relationships: the workbook at xl/workbook.xml.
ROOT_RELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             f'<Relationship Id="rId1" Type="{REL}officeDocument" Target="xl/workbook.xml"/></Relationships>')
# The start of [Content_Types].xml: the workbook and its first worksheet.
TYPES_HEAD = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
              '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
              '<Default Extension="xml" ContentType="application/xml"/>'
              f'<Override PartName="/xl/workbook.xml" ContentType="{SML}sheet.main+xml"/>'
              f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{SML}worksheet+xml"/>')


def cell(ref, v, f=None, t=None):
    """A worksheet cell element: value, formula and type as given."""
    ft = f"<f>{f}</f>" if f else ""
    ta = f' t="{t}"' if t else ""
    vt = f"<v>{v}</v>" if v is not None else ""
    return f'<c r="{ref}"{ta}>{ft}{vt}</c>'


def handmade_parts():
    return {
        "[Content_Types].xml":
            TYPES_HEAD +
            f'<Override PartName="/xl/chartsheets/sheet1.xml" ContentType="{SML}chartsheet+xml"/>'
            f'<Override PartName="/xl/sharedStrings.xml" ContentType="{SML}sharedStrings+xml"/>'
            f'<Override PartName="/xl/styles.xml" ContentType="{SML}styles+xml"/>'
            '<Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>'
            '<Override PartName="/xl/unknown/blob.bin" ContentType="application/x-test-blob"/>'
            '</Types>',
        "_rels/.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}officeDocument" Target="/xl/workbook.xml"/></Relationships>',
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}worksheet" Target="/xl/worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{REL}chartsheet" Target="chartsheets/sheet1.xml"/>'
            f'<Relationship Id="rId3" Type="{REL}sharedStrings" Target="../xl/sharedStrings.xml"/>'
            f'<Relationship Id="rId4" Type="{REL}styles" Target="./styles.xml"/>'
            '<Relationship Id="rId5" Type="http://example.com/relationships/blob" Target="unknown/blob.bin"/>'
            '</Relationships>',
        "xl/workbook.xml":
            f'<workbook {MAIN} {RELS}><bookViews><workbookView activeTab="0"/></bookViews><sheets>'
            '<sheet name="Data" sheetId="3" r:id="rId1"/><sheet name="Chart1" sheetId="7" r:id="rId2"/></sheets>'
            '<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Data!$A$1:$B$5</definedName>'
            '<definedName name="Broken">Data!$A$1+</definedName>'
            '<definedName name="solver_opt" localSheetId="0" hidden="1">Data!$B$1</definedName></definedNames>'
            '<calcPr calcId="191029" calcMode="manual" iterate="1" iterateCount="50"/></workbook>',
        "xl/sharedStrings.xml":
            f'<sst {MAIN} count="2" uniqueCount="2"><si><t>line_x000D_break</t></si>'
            '<si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r></si></sst>',
        "xl/styles.xml":
            f'<styleSheet {MAIN}><numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>'
            '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
            '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
            '<xf numFmtId="164" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/>'
            '<xf numFmtId="10" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
            '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>',
        "xl/worksheets/sheet1.xml":
            f'<worksheet {MAIN} {RELS}><dimension ref="A1:E6"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>'
            '<cols><col min="1" max="1" width="30" customWidth="1"/></cols><sheetData>'
            '<row r="1" ht="30" customHeight="1"><c r="A1" t="inlineStr"><is><t>inline text</t></is></c>'
            '<c r="B1"><f>_xlfn.IFNA(A3,0)</f><v>2.5</v></c></row>'
            '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2"><f>SUM(A3:A3</f><v>7</v></c></row>'
            '<row r="3"><c r="A3" s="1"><v>2.5</v></c><c r="B3" t="str"><f>"ab"&amp;"c"</f><v>abc</v></c></row>'
            '<row r="4"><c r="A4" t="b"><v>1</v></c><c r="B4" t="s"><v>1</v></c></row>'
            '<row r="5"><c r="A5" t="e"><v>#DIV/0!</v></c><c r="B5" s="2"><v>0.125</v></c></row>'
            '<row r="6"><c r="C6" s="1"/></row>'
            '</sheetData><mergeCells count="1"><mergeCell ref="D1:E1"/></mergeCells>'
            '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>',
        "xl/chartsheets/sheet1.xml":
            f'<chartsheet {MAIN} {RELS}><sheetPr/><sheetViews><sheetView workbookViewId="0"/></sheetViews>'
            '<drawing r:id="rId1"/></chartsheet>',
        "xl/chartsheets/_rels/sheet1.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}drawing" Target="../drawings/drawing1.xml"/></Relationships>',
        "xl/drawings/drawing1.xml":
            '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
            'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"/>',
        "xl/unknown/blob.bin": "\x00\x01binary bytes kept\x02",
    }


def tables_links_parts():
    """Data!A1:C5 is the table Sales (Region, Jan, Feb; totals row 5); [1] is Prices.xlsx with
    Rates!A1:B2 = (Base, 2; "Top", TRUE) and the names Scale (=Rates!$B$1) and Rates!Local."""
    rows = [
        [cell("A1", "Region", t="str"), cell("B1", "Jan", t="str"), cell("C1", "Feb", t="str"),
         cell("D1", "Double", t="str")],
        [cell("A2", "North", t="str"), cell("B2", 1), cell("C2", 10), cell("D2", 2, "Sales[[#This Row],[Jan]]*2")],
        [cell("A3", "South", t="str"), cell("B3", 2), cell("C3", 20), cell("D3", 4, "Sales[[#This Row],[Jan]]*2")],
        [cell("A4", "East", t="str"), cell("B4", 4), cell("C4", 40), cell("D4", 8, "Sales[[#This Row],[Jan]]*2")],
        [cell("A5", "Total", t="str"), cell("B5", 7, "SUBTOTAL(109,Sales[Jan])"), cell("C5", 70, "SUBTOTAL(109,[Feb])")],
        [cell("A7", 77, "SUM(Sales[[Jan]:[Feb]])"), cell("B7", 70, "Sales[[#Totals],[Feb]]"),
         cell("C7", 15, "COUNTA(Sales[#All])"), cell("D7", 20, "VLOOKUP(\"South\",Sales[#Data],3,FALSE)")],
        [cell("A8", 2, "[1]Rates!B1"), cell("B8", "Top", "'[1]Rates'!A2", "str"), cell("C8", 4, "SUM([1]Rates!B1:B2)*2"),
         cell("D8", 2, "[1]!Scale"), cell("E8", 3, "[1]Rates!Local+1")],
    ]
    # A one-variable data table over G2:G3 with input cell B2, its values as computed.
    rows[1].append('<c r="G2"><f t="dataTable" ref="G2:G3" dt2D="0" dtr="0" r1="B2"/><v>11</v></c>')
    rows[2].append(cell("G3", 12))
    sheet = "".join(f'<row r="{r}">{"".join(cs)}</row>' for r, cs in zip((1, 2, 3, 4, 5, 7, 8), rows))
    return {
        "[Content_Types].xml":
            TYPES_HEAD +
            f'<Override PartName="/xl/tables/table1.xml" ContentType="{SML}table+xml"/>'
            f'<Override PartName="/xl/externalLinks/externalLink1.xml" ContentType="{SML}externalLink+xml"/>'
            '</Types>',
        "_rels/.rels": ROOT_RELS,
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{REL}externalLink" Target="externalLinks/externalLink1.xml"/>'
            '</Relationships>',
        "xl/workbook.xml":
            f'<workbook {MAIN} {RELS}><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>'
            '<externalReferences><externalReference r:id="rId2"/></externalReferences>'
            '<definedNames><definedName name="Linked">[1]Rates!$B$1</definedName></definedNames>'
            '<calcPr calcId="191029"/></workbook>',
        "xl/worksheets/sheet1.xml":
            f'<worksheet {MAIN} {RELS}><sheetData>{sheet}</sheetData>'
            '<tableParts count="1"><tablePart r:id="rId1"/></tableParts></worksheet>',
        "xl/worksheets/_rels/sheet1.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}table" Target="../tables/table1.xml"/></Relationships>',
        "xl/tables/table1.xml":
            f'<table {MAIN} id="1" name="Table1" displayName="Sales" ref="A1:C5" totalsRowCount="1">'
            '<autoFilter ref="A1:C4"/><tableColumns count="3"><tableColumn id="1" name="Region" totalsRowLabel="Total"/>'
            '<tableColumn id="2" name="Jan" totalsRowFunction="sum"/><tableColumn id="3" name="Feb" totalsRowFunction="sum"/>'
            '</tableColumns><tableStyleInfo name="TableStyleMedium2" showRowStripes="1"/></table>',
        "xl/externalLinks/externalLink1.xml":
            f'<externalLink {MAIN}><externalBook {RELS} r:id="rId1"><sheetNames><sheetName val="Rates"/></sheetNames>'
            '<definedNames><definedName name="Scale" refersTo="=Rates!$B$1"/>'
            '<definedName name="Local" refersTo="=Rates!$B$1" sheetId="0"/></definedNames>'
            '<sheetDataSet><sheetData sheetId="0"><row r="1"><cell r="A1" t="str"><v>Base</v></cell><cell r="B1"><v>2</v></cell></row>'
            '<row r="2"><cell r="A2" t="str"><v>Top</v></cell><cell r="B2" t="b"><v>1</v></cell></row></sheetData>'
            '</sheetDataSet></externalBook></externalLink>',
        "xl/externalLinks/_rels/externalLink1.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}externalLinkPath" Target="Prices.xlsx" TargetMode="External"/>'
            '</Relationships>',
    }


def hidden_rows_parts():
    """Data!A1:C7 has an autofilter that hides row 3; row 10 is hidden by hand and column D too.
    B2:B10 hold 1, 2, 4 ... 128 (no B8); C2:C5 hold 1, #DIV/0!, "x", #N/A; B11 and B12 hold a
    nested SUBTOTAL and AGGREGATE. Column F computes over them (values by hand: a filtered row
    is left out by every SUBTOTAL, a hidden one by 101-111 and AGGREGATE's odd options)."""
    formulas = [
        (255, "SUM(B2:B10)"), (253, "SUBTOTAL(9,B2:B10)"), (125, "SUBTOTAL(109,B2:B10)"),
        (253, "SUBTOTAL(9,B2:B12)"), (1, "SUBTOTAL(102,C2:C5)"), (3, "SUBTOTAL(3,C2:C5)"),
        ("#N/A", "SUBTOTAL(9,C2:C5)"), (125, "_xlfn.AGGREGATE(9,5,B2:B10)"), (255, "_xlfn.AGGREGATE(9,4,B2:B10)"),
        (125, "_xlfn.AGGREGATE(9,3,B2:B12)"), (7, "SUBTOTAL(109,B14:D14)"), (64, "SUBTOTAL(104,B2:B10)"),
        (1, "SUBTOTAL(2,C2:C5)"), (3, "SUBTOTAL(103,C2:C5)"),
    ]
    cells = {r: [] for r in range(1, 15)}
    cells[1] += [cell("A1", "Item", t="str"), cell("B1", "Qty", t="str"), cell("C1", "Mixed", t="str"), cell("D1", "Hid", t="str")]
    for r, v in zip((2, 3, 4, 5, 6, 7, 9, 10), (1, 2, 4, 8, 16, 32, 64, 128)):
        cells[r].append(cell(f"B{r}", v))
    cells[2].append(cell("C2", 1))
    cells[3].append(cell("C3", "#DIV/0!", t="e"))
    cells[4].append(cell("C4", "x", t="str"))
    cells[5].append(cell("C5", "#N/A", t="e"))
    cells[11].append(cell("B11", 1, "SUBTOTAL(9,B2:B3)"))
    cells[12].append(cell("B12", 1, "_xlfn.AGGREGATE(9,4,B2)"))
    cells[14] += [cell("B14", 1), cell("C14", 2), cell("D14", 4)]
    for r, (v, f) in enumerate(formulas, start=1):
        cells[r].append(cell(f"F{r}", v, f, "e" if v == "#N/A" else None))
    hidden = {3, 10}
    sheet = "".join('<row r="%d"%s>%s</row>' % (r, ' hidden="1"' if r in hidden else "", "".join(cs))
                    for r, cs in cells.items() if cs)
    return {
        "[Content_Types].xml":
            TYPES_HEAD +
            '</Types>',
        "_rels/.rels": ROOT_RELS,
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/workbook.xml":
            f'<workbook {MAIN} {RELS}><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>'
            '<definedNames><definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">Data!$A$1:$C$7</definedName>'
            '</definedNames><calcPr calcId="191029"/></workbook>',
        "xl/worksheets/sheet1.xml":
            f'<worksheet {MAIN} {RELS}><cols><col min="4" max="4" width="3" customWidth="1" hidden="1"/></cols>'
            f'<sheetData>{sheet}</sheetData><autoFilter ref="A1:C7"><filterColumn colId="1">'
            '<filters><filter val="1"/><filter val="4"/><filter val="8"/><filter val="16"/><filter val="32"/></filters>'
            '</filterColumn></autoFilter></worksheet>',
    }


def transition_parts():
    """Model (with transition formula evaluation, a code name and a tab colour) and Plain hold the
    text 7 in A1, =2*A1+1 in B1 and ="a"&1 in C1, with the values each sheet computes for them."""
    def sheet(properties, b1, c1, c1_type):
        return (f'<worksheet {MAIN} {RELS}>{properties}<sheetData><row r="1">'
                '<c r="A1" t="inlineStr"><is><t>7</t></is></c>'
                f'{cell("B1", b1, "2*A1+1")}{cell("C1", c1, "&quot;a&quot;&amp;1", c1_type)}</row></sheetData></worksheet>')
    return {
        "[Content_Types].xml":
            TYPES_HEAD +
            f'<Override PartName="/xl/worksheets/sheet2.xml" ContentType="{SML}worksheet+xml"/></Types>',
        "_rels/.rels": ROOT_RELS,
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{REL}worksheet" Target="worksheets/sheet2.xml"/></Relationships>',
        "xl/workbook.xml":
            f'<workbook {MAIN} {RELS}><sheets><sheet name="Model" sheetId="1" r:id="rId1"/>'
            '<sheet name="Plain" sheetId="2" r:id="rId2"/></sheets><calcPr calcId="191029"/></workbook>',
        "xl/worksheets/sheet1.xml":
            sheet('<sheetPr codeName="Model" transitionEvaluation="1"><tabColor rgb="FF00B050"/></sheetPr>',
                  1, "#VALUE!", "e"),
        "xl/worksheets/sheet2.xml": sheet("", 15, "a1", "str"),
    }


def write_zip(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    openpyxl_model(os.path.join(folder, "openpyxl_model.xlsx"))
    write_zip(os.path.join(folder, "handmade.xlsx"), handmade_parts())
    write_zip(os.path.join(folder, "tables_links.xlsx"), tables_links_parts())
    write_zip(os.path.join(folder, "hidden_rows.xlsx"), hidden_rows_parts())
    write_zip(os.path.join(folder, "transition.xlsx"), transition_parts())
    with open(os.path.join(folder, "not_a_zip.xlsx"), "w") as f:
        f.write("this is a text file, not a workbook\n")
    parts = handmade_parts()
    del parts["[Content_Types].xml"]
    write_zip(os.path.join(folder, "no_content_types.xlsx"), parts)
    parts = handmade_parts()
    del parts["xl/worksheets/sheet1.xml"]
    write_zip(os.path.join(folder, "missing_sheet.xlsx"), parts)
    parts = handmade_parts()
    parts["xl/worksheets/sheet1.xml"] = f"<worksheet {MAIN}><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></sheetData>"
    write_zip(os.path.join(folder, "malformed_sheet.xlsx"), parts)


if __name__ == "__main__":
    main(sys.argv[1])
