#!/usr/bin/python3
"""Writes one hostile or unusual workbook file, by kind, for the .xlsx reader's tests:

    hostile_fixtures.py KIND OUT.xlsx

Standard library only. Each file is a small sound workbook (one sheet "Data", A1 = 1) changed in
the one way its kind names:

bomb          three unreferenced parts of 900 MB of zeros each (2.7 MB compressed)
lazy          an unreferenced stored part of 12 MB (within the limits: kept, never read)
case_twin     a second entry XL/WORKSHEETS/SHEET1.XML that differs from the sheet's only in case
climbing      an entry named ../../escaped.txt
sheet_name_N  a sheet name the spreadsheet refuses (N = 0..4: / in it, leading apostrophe,
              32 characters, a control character, [ ] in it)
row_past_end  a row without its r attribute after row 1,048,576
shared_part   two sheets whose relationships lead to the same part
empty_shared  a shared-string cell with an empty <v/>
no_styles     the workbook's relationships name xl/styles.xml, which is missing
twin_strings  a second shared-string relationship, after the first, naming a part that is missing
strict        the Strict form: ISO namespaces throughout
encrypted     a password-protected workbook: an OLE compound file with the encryption streams
xlfn          formulas with the _xlfn. prefix, of a known function and of one nobody knows
zip64         every size, offset and count in the Zip64 records (the classic fields saturated)
bad_crc       the sheet part's checksum in the directory is not that of its data
marker_text   CDATA sections before the cells and the names that spell XML comments, as a
              writer's own markers might
bad_prefix    the sheet part declares the namespace prefix "2", which is no XML name
locator_name  the last entry's name ends with the 20 bytes of a Zip64 locator ("PK\\x06\\x07"
              and fields of its own), right before the end record
markup_forms  every element with a prefix, attributes in single quotes and with blanks around "=",
              entities (named, decimal, hexadecimal, unknown), CDATA, comments and a processing
              instruction between cells, rich-text runs with a phonetic run, CR LF in a text, a
              self-closing cell, unknown elements in the cell data and in a cell
attribute_forms cells whose reference, style and type come in other orders, beside namespace
              declarations named r and t, with a prefix, with a character reference in the type,
              and beside attributes whose names only begin with r or t
late_refusal  a sound first sheet of 2,000 numbers, then a second sheet whose cell is not closed
utf16         the sheet part in UTF-16 with its byte-order mark
long          a sheet of 20,000 rows (about 5 MB of XML) whose cells take the markup forms in turn
              (inline strings with entities, comments and processing instructions of varying
              length, CDATA, attributes in single quotes with blanks), 300 KB of unknown elements
              before the cells and unknown elements after them; 5,000 shared strings
long_prefix   the same, with the invalid prefix declaration of bad_prefix on row 15,000
long_mismatch the same, row 15,000 closed by </rox>; the byte offset of that row's tag goes to
              OUT.xlsx.offset
long_DAMAGE   the same, the deflated data of PART (sheet or strings) damaged: PART_crc (checksum
              of other data), PART_truncated (the stream cut in half), PART_longer (the stream
              holds 1,000 bytes more than the directory states), PART_shorter (1,000 fewer)
"""
import struct
import sys
import zipfile
import zlib

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
REL = RELS_NS + "/"
PKG_RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
SML = "application/vnd.openxmlformats-officedocument.spreadsheetml."

STRICT_MAIN = "http://purl.oclc.org/ooxml/spreadsheetml/main"
STRICT_RELS_NS = "http://purl.oclc.org/ooxml/officeDocument/relationships"


def sheet_xml(rows='<row r="1"><c r="A1"><v>1</v></c></row>', main=MAIN):
    return f'<worksheet xmlns="{main}"><sheetData>{rows}</sheetData></worksheet>'


def parts(sheets=(("Data", "worksheets/sheet1.xml"),), main=MAIN, rels_ns=RELS_NS, styles=True, strings=None):
    rel = rels_ns + "/"
    types = ('<?xml version="1.0" encoding="UTF-8"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             f'<Override PartName="/xl/workbook.xml" ContentType="{SML}sheet.main+xml"/>')
    book_rels, sheet_list = [], []
    out = {}
    for i, (name, target) in enumerate(sheets, 1):
        book_rels.append(f'<Relationship Id="rId{i}" Type="{rel}worksheet" Target="{target}"/>')
        sheet_list.append(f'<sheet name="{name}" sheetId="{i}" r:id="rId{i}"/>')
        part = "xl/" + target
        if part not in out:
            out[part] = sheet_xml(main=main)
            types += f'<Override PartName="/{part}" ContentType="{SML}worksheet+xml"/>'
    if styles:
        book_rels.append(f'<Relationship Id="rIdS" Type="{rel}styles" Target="styles.xml"/>')
        out["xl/styles.xml"] = (f'<styleSheet xmlns="{main}"><cellXfs count="1">'
                                '<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellXfs></styleSheet>')
    if strings is not None:
        book_rels.append(f'<Relationship Id="rIdT" Type="{rel}sharedStrings" Target="sharedStrings.xml"/>')
        out["xl/sharedStrings.xml"] = (f'<sst xmlns="{main}">' +
                                       "".join(f"<si><t>{s}</t></si>" for s in strings) + "</sst>")
    out["[Content_Types].xml"] = types + "</Types>"
    out["_rels/.rels"] = (f'<Relationships xmlns="{PKG_RELS}">'
                          f'<Relationship Id="rId1" Type="{rel}officeDocument" Target="xl/workbook.xml"/>'
                          '</Relationships>')
    out["xl/_rels/workbook.xml.rels"] = f'<Relationships xmlns="{PKG_RELS}">' + "".join(book_rels) + "</Relationships>"
    out["xl/workbook.xml"] = (f'<workbook xmlns="{main}" xmlns:r="{rels_ns}"><sheets>' + "".join(sheet_list) +
                              "</sheets></workbook>")
    order = ["[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels"]
    return {k: out[k] for k in order + [k for k in out if k not in order]}


def write_zip(path, items, extra=()):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in items.items():
            z.writestr(name, data)
        for name, data in extra:
            z.writestr(name, data)


def zeros_deflated(megabytes):
    """A raw deflate stream of `megabytes` MiB of zeros, made from one compressed MiB repeated
    (after a full flush the compressor starts afresh, so each MiB compresses to the same bytes)."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = bytes(1 << 20)
    c.compress(chunk)
    c.flush(zlib.Z_FULL_FLUSH)
    block = c.compress(chunk) + c.flush(zlib.Z_FULL_FLUSH)
    return block * megabytes + c.flush(zlib.Z_FINISH)


def append_raw_entries(path, entries):
    """Rewrites the archive with extra entries of pre-compressed data: (name, data, size, crc)."""
    with zipfile.ZipFile(path) as z:
        old = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    local, central = bytearray(), bytearray()

    def add(name, data, size, crc, method):
        n = name.encode()
        offset = len(local)
        local.extend(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x800, method, 0, 0x21, crc, len(data), size, len(n), 0))
        local.extend(n)
        local.extend(data)
        central.extend(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0x800, method, 0, 0x21, crc, len(data),
                                   size, len(n), 0, 0, 0, 0, 0, offset))
        central.extend(n)

    for name, data in old:
        packed = zlib.compressobj(6, zlib.DEFLATED, -15)
        body = packed.compress(data) + packed.flush()
        add(name, body, len(data), zlib.crc32(data), 8)
    for name, data, size, crc in entries:
        add(name, data, size, crc, 8 if size != len(data) else 0)
    count = len(old) + len(entries)
    with open(path, "wb") as f:
        f.write(local)
        f.write(central)
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(local), 0))


def rewrite_zip64(path, damage_crc_of=None):
    """Rewrites the archive with Zip64 records throughout: each entry's sizes and offset in its
    Zip64 extra field, the directory located through the Zip64 end record. The CRC of the entry
    named `damage_crc_of` is changed in the directory."""
    with zipfile.ZipFile(path) as z:
        old = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    local, central = bytearray(), bytearray()
    for name, data in old:
        n = name.encode()
        packed = zlib.compressobj(6, zlib.DEFLATED, -15)
        body = packed.compress(data) + packed.flush()
        crc = zlib.crc32(data)
        offset = len(local)
        local.extend(struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 8, 0, 0x21, crc, 0xFFFFFFFF, 0xFFFFFFFF, len(n), 20))
        local.extend(n + struct.pack("<HHQQ", 1, 16, len(data), len(body)))
        local.extend(body)
        if name == damage_crc_of:
            crc ^= 1
        central.extend(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 8, 0, 0x21, crc, 0xFFFFFFFF,
                                   0xFFFFFFFF, len(n), 28, 0, 0, 0, 0, 0xFFFFFFFF))
        central.extend(n + struct.pack("<HHQQQ", 1, 24, len(data), len(body), offset))
    count = len(old)
    with open(path, "wb") as f:
        f.write(local)
        f.write(central)
        end64 = len(local) + len(central)
        f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, len(central), len(local)))
        f.write(struct.pack("<IIQI", 0x07064B50, 0, end64, 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))


def compound_file(streams):
    """The head of an OLE compound file whose directory names `streams` (UTF-16 entries)."""
    header = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]) + bytes(504)
    directory = b""
    for name in streams:
        encoded = name.encode("utf-16-le") + b"\0\0"
        directory += encoded.ljust(64, b"\0") + struct.pack("<H", len(encoded)) + bytes(62)
    return header + directory.ljust(1024, b"\0")


LONG_ROWS = 20000
LONG_STRINGS = 5000


def long_sheet(bad_row=None, unclosed_row=None):
    pad = "".join(f'<x:p n="{i}">{"." * (i % 23)}</x:p>' for i in range(12000))
    out = [f'<?xml version="1.0" encoding="UTF-8"?>\n<worksheet xmlns="{MAIN}" xmlns:x="urn:pad">'
           f'<sheetPr><extLst><ext uri="urn:pad">{pad}</ext></extLst></sheetPr><sheetData>']
    for r in range(1, LONG_ROWS + 1):
        declared = ' xmlns:2="urn:two"' if r == bad_row else ""
        out.append(f'<row r="{r}"{declared}>'
                   f'<c r="A{r}"><v>{r}</v></c>'
                   f'<c r="B{r}" t="inlineStr"><is><t>a&amp;{r}&#66;</t></is></c>'
                   f'<!--{"x" * (r % 17)}--><?pi {"y" * (r % 5)}?>'
                   f'<c r="C{r}"><v><![CDATA[{r}.5]]></v></c>'
                   f"<c  r = 'D{r}'  s='0' ><v>{2 * r}</v></c>"
                   f'<c r="E{r}" t="s"><v>{r % LONG_STRINGS}</v></c>' +
                   ("</rox>" if r == unclosed_row else "</row>"))
    out.append('</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" '
               'footer="0.3"/><extLst><ext uri="urn:tail"><x:q>kept</x:q></ext></extLst></worksheet><!-- end -->')
    return "".join(out)


def long_strings():
    return (f'<sst xmlns="{MAIN}">' +
            "".join(f"<si><t>s{i}&lt;</t></si>" + ("<!-- between -->" if i % 7 == 0 else "")
                    for i in range(LONG_STRINGS)) + "</sst>")


def long_book(out, bad_row=None, unclosed_row=None, damage=None):
    p = parts(strings=[])
    p["xl/worksheets/sheet1.xml"] = long_sheet(bad_row, unclosed_row)
    p["xl/sharedStrings.xml"] = long_strings()
    if damage is None:
        write_zip(out, p)
        return
    part, how = damage.rsplit("_", 1)
    name = {"sheet": "xl/worksheets/sheet1.xml", "strings": "xl/sharedStrings.xml"}[part]
    data = p.pop(name).encode()
    write_zip(out, p)
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    packed = c.compress(data) + c.flush()
    size, crc = len(data), zlib.crc32(data)
    if how == "crc":
        crc ^= 1
    elif how == "truncated":
        packed = packed[:len(packed) // 2]
    elif how == "longer":
        size -= 1000
    elif how == "shorter":
        size += 1000
    else:
        raise SystemExit(f"unknown damage {how}")
    append_raw_entries(out, [(name, packed, size, crc)])


def texts(how, out):
    """Texts around the 32,767 characters a cell holds: a shared string, an inline string, a formula's
    text result, a shared string of rich-text runs, and one text token of 6 MB."""
    cell = '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c></row>'
    strings = ["ok"]
    p = parts(strings=strings)
    if how == "shared_longest":
        p = parts(strings=["\u00e9" * 32767])
    elif how == "shared":
        p = parts(strings=["x" * 32768])
    elif how == "inline":
        cell = f'<row r="1"><c r="C3" t="inlineStr"><is><t>{"y" * 40000}</t></is></c></row>'
    elif how == "result":
        cell = f'<row r="1"><c r="D4" t="str"><f>REPT("z",40000)</f><v>{"z" * 40000}</v></c></row>'
    elif how == "runs":
        runs = "".join(f"<r><t>{'r' * 1000}</t></r>" for _ in range(40))
        p["xl/sharedStrings.xml"] = f'<sst xmlns="{MAIN}"><si>{runs}</si></sst>'
    elif how == "token":
        p["xl/sharedStrings.xml"] = f'<sst xmlns="{MAIN}"><si><t>{"t" * (6 << 20)}</t></si></sst>'
    else:
        raise SystemExit(f"unknown text {how}")
    p["xl/worksheets/sheet1.xml"] = sheet_xml(cell)
    write_zip(out, p)


def main(kind, out):
    if kind == "bomb":
        write_zip(out, parts())
        blob = zeros_deflated(900)
        # The checksums are not those of the data: the reader must refuse from the directory alone,
        # before it inflates anything.
        append_raw_entries(out, [(f"xl/media/blob{i}.bin", blob, 900 << 20, 0) for i in (1, 2, 3)])
    elif kind == "lazy":
        data = bytes(range(256)) * (12 * 4096)
        write_zip(out, parts())
        append_raw_entries(out, [("xl/media/big.bin", data, len(data), zlib.crc32(data))])
    elif kind == "case_twin":
        write_zip(out, parts(), [("XL/WORKSHEETS/SHEET1.XML", sheet_xml('<row r="1"><c r="A1"><v>666</v></c></row>'))])
    elif kind == "climbing":
        write_zip(out, parts(), [("../../escaped.txt", "outside")])
    elif kind.startswith("sheet_name_"):
        names = ["a/b", "&apos;quoted", "x" * 32, "bell_x0007_", "[x]"]
        write_zip(out, parts(sheets=((names[int(kind[-1])], "worksheets/sheet1.xml"),)))
    elif kind == "row_past_end":
        p = parts()
        p["xl/worksheets/sheet1.xml"] = sheet_xml('<row r="1048576"><c r="A1048576"><v>1</v></c></row>'
                                                  '<row><c><v>2</v></c></row>')
        write_zip(out, p)
    elif kind == "shared_part":
        write_zip(out, parts(sheets=(("Data", "worksheets/sheet1.xml"), ("Twin", "worksheets/sheet1.xml"))))
    elif kind == "empty_shared":
        p = parts(strings=["text"])
        p["xl/worksheets/sheet1.xml"] = sheet_xml('<row r="1"><c r="A1" t="s"><v/></c><c r="B1" t="s"><v>0</v></c>'
                                                  '<c r="C1" t="s"></c></row>')
        write_zip(out, p)
    elif kind == "twin_strings":
        p = parts(strings=["text"])
        p["xl/worksheets/sheet1.xml"] = sheet_xml('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')
        p["xl/_rels/workbook.xml.rels"] = p["xl/_rels/workbook.xml.rels"].replace(
            "</Relationships>", f'<Relationship Id="rIdU" Type="{RELS_NS}/sharedStrings" Target="missing.xml"/>'
                                "</Relationships>")
        write_zip(out, p)
    elif kind == "no_styles":
        p = parts()
        del p["xl/styles.xml"]
        write_zip(out, p)
    elif kind == "strict":
        p = parts(main=STRICT_MAIN, rels_ns=STRICT_RELS_NS)
        p["_rels/.rels"] = p["_rels/.rels"].replace(STRICT_RELS_NS + "/officeDocument",
                                                    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument")
        write_zip(out, p)
    elif kind == "encrypted":
        with open(out, "wb") as f:
            f.write(compound_file(["Root Entry", "EncryptionInfo", "EncryptedPackage", "\x06DataSpaces"]))
    elif kind == "xlfn":
        p = parts()
        p["xl/worksheets/sheet1.xml"] = sheet_xml('<row r="1"><c r="A1"><v>1</v></c>'
                                                  '<c r="B1"><f>_xlfn.IFNA(A1,0)</f><v>1</v></c>'
                                                  '<c r="C1" t="e"><f>_xlfn.NOSUCHFUNCTION(A1)+1</f><v>#NAME?</v></c>'
                                                  '</row>')
        write_zip(out, p)
    elif kind == "zip64":
        write_zip(out, parts())
        rewrite_zip64(out)
    elif kind == "bad_crc":
        write_zip(out, parts())
        rewrite_zip64(out, damage_crc_of="xl/worksheets/sheet1.xml")
    elif kind == "marker_text":
        p = parts()
        cdata = "<![CDATA[<!--xlsx-content--><!--xlsx-cells--><!--xlsx-names-->]]>"
        p["xl/worksheets/sheet1.xml"] = (f'<worksheet xmlns="{MAIN}"><sheetPr><extLst><ext uri="urn:x">{cdata}</ext>'
                                         '</extLst></sheetPr><sheetData><row r="1"><c r="A1"><v>1</v></c></row>'
                                         '</sheetData></worksheet>')
        p["xl/workbook.xml"] = p["xl/workbook.xml"].replace(
            "<sheets>", f'<fileVersion appName="x"/><workbookPr codeName="{cdata.replace("<", "&lt;")}"/>'
            f'<bookViews><workbookView/></bookViews><extLst><ext uri="urn:y">{cdata}</ext></extLst><sheets>')
        p["xl/workbook.xml"] = p["xl/workbook.xml"].replace(
            "</sheets>", '</sheets><definedNames><definedName name="Rate">0.5</definedName></definedNames>')
        write_zip(out, p)
    elif kind == "bad_prefix":
        p = parts()
        p["xl/worksheets/sheet1.xml"] = p["xl/worksheets/sheet1.xml"].replace(
            "<worksheet ", '<worksheet xmlns:2="urn:two" ', 1)
        write_zip(out, p)
    elif kind == "locator_name":
        # No extra field and no comment: the name's last 20 bytes end the directory.
        write_zip(out, parts(), [("xl/media/zPK\x06\x07AAAABBBBBBBBCCCC", "data")])
    elif kind == "markup_forms":
        p = parts(strings=[])
        p["xl/sharedStrings.xml"] = (f'<x:sst xmlns:x="{MAIN}"><x:si><x:r><x:t>x&lt;y</x:t></x:r>'
                                     '<x:r><x:rPr><x:i/></x:rPr><x:t>z</x:t></x:r></x:si></x:sst>')
        p["xl/worksheets/sheet1.xml"] = (
            f'<?xml version="1.0" encoding="UTF-8"?>\r\n<x:worksheet xmlns:x="{MAIN}"><x:sheetData>'
            "<x:row r = '1' >"
            '<x:c r="A1" t="inlineStr"><x:is><x:t>a&amp;b&#65;&#x42;&foo;</x:t></x:is></x:c>'
            '<!-- <x:c r="Z1"><x:v>9</x:v></x:c> --><?pi ignored?>'
            '<x:c r="B1"><x:v><![CDATA[2.5]]></x:v></x:c>'
            '<x:c r="C1" t="inlineStr"><x:is><x:r><x:rPr><x:b/></x:rPr><x:t>bold</x:t></x:r>'
            '<x:r><x:t xml:space="preserve"> plain</x:t></x:r><x:rPh sb="0" eb="1"><x:t>yomi</x:t></x:rPh></x:is></x:c>'
            '<x:c r="D1"/>'
            '<x:c r="E1"><x:f>1&lt;2</x:f><x:v>1</x:v><x:extLst><x:ext uri="urn:x"><x:v>7</x:v></x:ext></x:extLst></x:c>'
            "<x:c r='F1' t='s'><x:v>0</x:v></x:c>"
            '</x:row><x:unknown><x:row r="9"/></x:unknown>'
            '<x:row r="2"><x:c r="A2" t="inlineStr"><x:is><x:t>line1\r\nline2</x:t></x:is></x:c>'
            '<x:c r="B2" t="b"><x:v>1</x:v></x:c></x:row>'
            '</x:sheetData></x:worksheet>')
        write_zip(out, p)
    elif kind == "attribute_forms":
        p = parts(strings=["first", "second"])
        p["xl/worksheets/sheet1.xml"] = sheet_xml(
            '<row r="1">'
            '<c xmlns:r="urn:other" r="B1" t="s"><v>1</v></c>'
            '<c t="b" s="0" r="C1"><v>1</v></c>'
            '<c xmlns:t="urn:other" r="D1"><v>3</v></c>'
            f'<c xmlns:x="{MAIN}" x:r="E1" x:t="e"><v>#DIV/0!</v></c>'
            '<c r="F1" t="&#115;"><v>0</v></c>'
            '<c t="n"><v>7</v></c>'
            '<c rr="Z9" r="H1" tt="s"><v>8</v></c>'
            '</row>')
        write_zip(out, p)
    elif kind == "late_refusal":
        p = parts(sheets=(("Data", "worksheets/sheet1.xml"), ("Bad", "worksheets/sheet2.xml")))
        p["xl/worksheets/sheet1.xml"] = sheet_xml("".join(
            f'<row r="{r}">' + "".join(f"<c><v>{r * 100 + c}</v></c>" for c in range(20)) + "</row>"
            for r in range(1, 101)))
        p["xl/worksheets/sheet2.xml"] = sheet_xml('<row r="1"><c r="A1"><v>1</v></row>')
        write_zip(out, p)
    elif kind == "utf16":
        p = parts()
        text = ('<?xml version="1.0" encoding="UTF-16"?>' +
                sheet_xml('<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="inlineStr"><is><t>\u00e9t\u00e9</t></is></c>'
                          '</row>'))
        p["xl/worksheets/sheet1.xml"] = "\ufeff".encode("utf-16-le") + text.encode("utf-16-le")
        write_zip(out, p)
    elif kind == "long":
        long_book(out)
    elif kind == "long_prefix":
        long_book(out, bad_row=15000)
    elif kind == "long_mismatch":
        long_book(out, unclosed_row=15000)
        with open(out + ".offset", "w") as f:
            f.write(str(long_sheet(unclosed_row=15000).encode().index(b'<row r="15000"')))
    elif kind.startswith("text_"):
        texts(kind[len("text_"):], out)
    elif kind.startswith("long_"):
        long_book(out, damage=kind[len("long_"):])
    else:
        raise SystemExit(f"unknown kind {kind}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
