#!/usr/bin/env python3
"""Compiles the add-in's resource text files into a C++ include of resource data.

  generate_resources.py OUTPUT.inc functrans.txt strings.txt

The output defines the texts as wide-string constants and the macro AMBREL_ADDIN_RESOURCES, the
WIN32_RESOURCE entries a module lists in its resource table: the FUNCTRANS translation table (type
"TRANSLATION", a byte-order mark first, lines ended by CR LF) and one RT_STRING entry per string.
"""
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


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    out_path, functrans_path, strings_path = argv[1:]
    with open(functrans_path, encoding='utf-8') as f:
        functrans = '\ufeff' + '\r\n'.join(f.read().split('\n'))
    strings = read_strings(strings_path)
    lines = ['// Generated from src/addin/resources by generate_resources.py. Do not edit.',
             '#pragma once', '', 'namespace ambrel_resources {',
             'inline constexpr wchar_t kFunctrans[] = %s;' % wide_literal(functrans)]
    for ident, text in strings:
        lines.append('inline constexpr wchar_t kString%d[] = %s;' % (ident, wide_literal(text)))
    lines += ['}  // namespace ambrel_resources', '', '#define AMBREL_ADDIN_RESOURCES \\']
    entries = ['  {L"TRANSLATION", L"FUNCTRANS", ambrel_resources::kFunctrans, '
               'sizeof(ambrel_resources::kFunctrans) - sizeof(wchar_t)}']
    for ident, _ in strings:
        entries.append('  {RT_STRING, MAKEINTRESOURCEW(%d), ambrel_resources::kString%d, '
                       'sizeof(ambrel_resources::kString%d) - sizeof(wchar_t)}' % (ident, ident, ident))
    lines.append(', \\\n'.join(entries))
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
