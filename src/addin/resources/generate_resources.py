#!/usr/bin/env python3
"""Compiles the add-in's resource text files into a C++ include of resource data.

  generate_resources.py OUTPUT.inc functrans.txt strings.txt [BITMAP.txt | DIALOGS.txt ...]

The output defines the macro AMBREL_ADDIN_RESOURCES, the WIN32_RESOURCE entries a module lists in
its resource table (the FUNCTRANS translation table: type "TRANSLATION", a byte-order mark first,
lines ended by CR LF), and the packed table kPackedResources over its block kPackedBlock that the
module declares beside them (WIN32_DECLARE_MODULE_PACKED): one RT_STRING entry per string, one
RT_BITMAP entry per bitmap file and one RT_DIALOG entry per dialog template, each text followed by a
zero in the block. A bitmap resource is a packed device-independent bitmap (the
40-byte info header, the palette, then the rows bottom first, 4 bits a pixel, each row padded to
4 bytes), as a resource compiler stores it. Bitmap files are text:

  bitmap 161          the resource id
  scale 6             optional: every pixel repeated 6 times in both directions
  colour . 1b3a4b     a palette entry: one character and its RGB in hex (16 at most)
  rows                every later line is one row of pixels, top first, all of one length

A dialogs file (its name ends in "dialogs.txt") holds dialog templates, each one an RT_DIALOG entry of its text (wide characters),
which the platform's dialog manager reads:

  template 104        the resource id; the lines up to the next "template" are its text
  DIALOG x y width height "Caption" [CAPTION] [CHILD] ...
  EDITTEXT 1029 "" 5 15 100 12 ...
"""
import os
import struct
import sys


def wide_literal(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == '"' or ch == '\\' or code < 0x20 or code > 0x7E or ch == '?':
            out.append('\\U%08X' % code)
        else:
            out.append(ch)
    return 'L"' + ''.join(out) + '"'


def read_strings(path):
    entries = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            ident, sep, text = line.partition('\t')
            if not sep or not ident.strip().isdigit():
                sys.exit('%s:%d: expected "id<TAB>text"' % (path, number))
            text = text.replace('\\n', '\n').replace('\\t', '\t')
            entries.append((int(ident), text))
    return entries


def read_bitmap(path):
    """(id, packed DIB bytes) of a bitmap text file."""
    ident, scale, palette, rows = None, 1, {}, []
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    in_rows = False
    for number, line in enumerate(lines, 1):
        line = line.rstrip('\r')
        where = '%s:%d' % (path, number)
        if in_rows:
            if not line:
                continue
            if rows and len(line) != len(rows[0]):
                sys.exit('%s: every row must be %d pixels long' % (where, len(rows[0])))
            unknown = set(line) - set(palette)
            if unknown:
                sys.exit('%s: no colour named %s' % (where, ' '.join(sorted(repr(c) for c in unknown))))
            rows.append(line)
            continue
        if not line.strip() or line.lstrip().startswith('#'):
            continue
        words = line.split()
        if words[0] == 'bitmap' and len(words) == 2 and words[1].isdigit():
            ident = int(words[1])
        elif words[0] == 'scale' and len(words) == 2 and words[1].isdigit() and 1 <= int(words[1]) <= 64:
            scale = int(words[1])
        elif (words[0] == 'colour' and len(words) == 3 and len(words[1]) == 1 and len(words[2]) == 6
              and all(c in '0123456789abcdefABCDEF' for c in words[2])):
            if words[1] in palette:
                sys.exit('%s: colour %r named twice' % (where, words[1]))
            palette[words[1]] = (len(palette), int(words[2], 16))
        elif words == ['rows']:
            in_rows = True
        else:
            sys.exit('%s: expected "bitmap ID", "scale N", "colour C RRGGBB" or "rows"' % where)
    if ident is None or not rows or not palette:
        sys.exit('%s: a bitmap needs its id, its colours and at least one row' % path)
    if len(palette) > 16:
        sys.exit('%s: at most 16 colours' % path)
    width, height = len(rows[0]) * scale, len(rows) * scale
    stride = (width * 4 + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(rows):  # bottom row first
        indices = [palette[c][0] for c in row for _ in range(scale)]
        line = bytearray(stride)
        for x, index in enumerate(indices):
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += bytes(line) * scale
    colours = bytearray()
    for _, (index, rgb) in sorted(palette.items(), key=lambda item: item[1][0]):
        colours += bytes((rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, len(palette), 0)
    return ident, header + bytes(colours) + bytes(pixels)


DIALOG_KINDS = {'LTEXT', 'CTEXT', 'RTEXT', 'EDITTEXT', 'PUSHBUTTON', 'DEFPUSHBUTTON', 'OWNERBUTTON', 'CHECKBOX',
                'RADIOBUTTON', 'GROUPBOX', 'COMBOBOX', 'LISTBOX', 'TABCONTROL'}


def is_dialogs_file(path):
    return os.path.basename(path).endswith('dialogs.txt')


def read_dialogs(path):
    """[(id, template text)] of a dialogs file; the first word of each line is checked here, the
    rest by the dialog manager that reads the template."""
    dialogs, ident, lines = [], None, []

    def close(where):
        if ident is None:
            return
        if not lines or lines[0].split()[0] != 'DIALOG':
            sys.exit('%s: template %d must start with a DIALOG line' % (where, ident))
        dialogs.append((ident, '\n'.join(lines) + '\n'))

    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n').rstrip('\r')
            where = '%s:%d' % (path, number)
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            words = line.split()
            if words[0] == 'template':
                close(where)
                if len(words) != 2 or not words[1].isdigit():
                    sys.exit('%s: expected "template ID"' % where)
                ident, lines = int(words[1]), []
                if ident in [d[0] for d in dialogs]:
                    sys.exit('%s: template %d defined twice' % (where, ident))
                continue
            if ident is None:
                sys.exit('%s: a dialog line before any "template ID"' % where)
            kind = words[0]
            if kind != 'DIALOG' and kind not in DIALOG_KINDS and not kind.startswith('CONTROL:'):
                sys.exit('%s: unknown kind %r' % (where, kind))
            lines.append(line.strip())
    close(path)
    return dialogs


def byte_array(data):
    lines = []
    for start in range(0, len(data), 24):
        lines.append('    ' + ','.join('0x%02X' % b for b in data[start:start + 24]) + ',')
    return '{\n' + '\n'.join(lines) + '\n}'


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    out_path, functrans_path, strings_path = argv[1:4]
    bitmaps = [read_bitmap(path) for path in argv[4:] if not is_dialogs_file(path)]
    dialogs = [d for path in argv[4:] if is_dialogs_file(path) for d in read_dialogs(path)]
    with open(functrans_path, encoding='utf-8') as f:
        functrans = '\ufeff' + '\r\n'.join(f.read().split('\n'))
    strings = read_strings(strings_path)
    lines = ['// Generated from src/addin/resources by generate_resources.py. Do not edit.',
             '#pragma once', '', '#include <cstddef>', '', '#include "win32/module.h"', '',
             'namespace ambrel_resources {',
             'inline constexpr wchar_t kFunctrans[] = %s;' % wide_literal(functrans)]
    # Strings, bitmaps and dialogs (integer type, integer id) live in one block addressed by offsets:
    # the table holds no pointer, so the module's load relocates nothing in it.
    texts, text_length, packed = [], 0, []
    for type_id, items in ((6, strings), (5, dialogs)):  # RT_STRING, RT_DIALOG
        for ident, text in items:
            packed.append((type_id, ident, str(text_length * 4), len(text) * 4))
            texts.append(wide_literal(text + '\0'))
            text_length += len(text) + 1
    block_bytes, bitmap_rows = bytearray(), []
    for ident, data in bitmaps:
        bitmap_rows.append((2, ident, 'offsetof(PackedBlock, bitmaps) + %d' % len(block_bytes), len(data)))  # RT_BITMAP
        block_bytes += data + bytes(-len(data) % 8)
    packed = packed[:len(strings)] + bitmap_rows + packed[len(strings):]  # the table keeps the files' order
    lines.append('struct PackedBlock {')
    lines.append('  wchar_t texts[%d];' % (text_length + 1))
    if bitmaps:
        lines.append('  alignas(8) unsigned char bitmaps[%d];' % len(block_bytes))
    lines.append('};')
    lines.append('inline constexpr PackedBlock kPackedBlock = {')
    lines.append('    ' + '\n    '.join(texts) + ',' if texts else '    L"",')
    if bitmaps:
        lines.append('    ' + byte_array(block_bytes).replace('\n', '\n    ') + ',')
    lines.append('};')
    lines.append('inline constexpr WIN32_PACKED_RESOURCE kPackedResources[] = {')
    for type_id, ident, offset, size in packed:
        lines.append('    {%d, %d, %s, %d},' % (type_id, ident, offset, size))
    lines += ['};', '}  // namespace ambrel_resources', '',
              '// The WIN32_RESOURCE entries a module lists; it declares kPackedResources over kPackedBlock beside them.',
              '#define AMBREL_ADDIN_RESOURCES \\',
              '  {L"TRANSLATION", L"FUNCTRANS", ambrel_resources::kFunctrans, '
              'sizeof(ambrel_resources::kFunctrans) - sizeof(wchar_t)}']
    lines.append('')
    text = '\n'.join(lines)
    try:
        with open(out_path, encoding='utf-8') as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(out_path, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
