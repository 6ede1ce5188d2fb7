#!/usr/bin/env python3
"""scripts/check-floors on small checkouts made for each case: an include that climbs a floor,
crosses its floor or reaches a forbidden part of platform/ fails with its file, line and rooms;
includes down the floors, inside a room, of the allowed faces and of system headers pass.

    test_check_floors.py CHECK_FLOORS
"""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None  # the script's path
check_floors = None  # the script as a module

FLOORS = '''# Contributing

```floors
top
middle side
ground
platform: win32 mfc
```
'''

# Every checkout has these files; a case adds one file with its include.
BASE = {
    'src/top/top.h': '',
    'src/middle/middle.h': '',
    'src/side/side.h': '',
    'src/ground/ground.h': '',
    'src/ground/nested/deep.h': '',
    'platform/win32/include/win32/api.h': '',
    'platform/mfc/include/afxwin.h': '',
    'platform/sheet/include/sheet/workbook.h': '',
}

# (case, file, text, None when it passes or the words the fault line must hold)
CASES = [
    ('down a floor', 'src/middle/a.cpp', '#include "ground/ground.h"\n', None),
    ('down two floors', 'src/top/a.cpp', '#include "ground/nested/deep.h"\n', None),
    ('inside its room', 'src/middle/a.cpp', '#include "middle/middle.h"\n', None),
    ('beside the file', 'src/middle/a.cpp', '#include "middle.h"\n', None),
    ('an allowed face', 'src/ground/a.cpp', '#include "win32/api.h"\n#include <afxwin.h>\n', None),
    ('a system header', 'src/ground/a.cpp', '#include <vector>\n#include "generated.inc"\n', None),
    ('climbing a floor', 'src/ground/a.cpp', '// x\n#include "middle/middle.h"\n',
     ['src/ground/a.cpp:2:', 'ground (floor 0)', 'middle (floor 1)', 'above']),
    ('climbing from a header', 'src/middle/a.h', '#pragma once\n\n#include "top/top.h"\n',
     ['src/middle/a.h:3:', 'middle', 'top', 'above']),
    ('climbing by a relative path', 'src/ground/nested/a.cpp', '#include "../../top/top.h"\n',
     ['src/ground/nested/a.cpp:1:', 'ground', 'top', 'above']),
    ('climbing with spaces in the directive', 'src/ground/a.cpp', '  #  include   "side/side.h"\n',
     ['src/ground/a.cpp:1:', 'ground', 'side', 'above']),
    ('crossing its floor', 'src/side/a.cpp', '#include "middle/middle.h"\n',
     ['src/side/a.cpp:1:', 'side includes middle', 'its own floor']),
    ('the spreadsheet stand-in', 'src/top/a.cpp', '#include "sheet/workbook.h"\n',
     ['src/top/a.cpp:1:', 'top reaches platform/sheet']),
    ('the stand-in by angle brackets', 'src/top/a.cpp', '#include <sheet/workbook.h>\n',
     ['src/top/a.cpp:1:', 'platform/sheet']),
    ('the stand-in by a path', 'src/top/a.cpp', '#include "../../platform/sheet/include/sheet/workbook.h"\n',
     ['src/top/a.cpp:1:', 'platform/sheet']),
    ('a room on no floor', 'src/attic/a.cpp', '', ['src/attic/a.cpp', 'attic stands on no floor']),
    ('a file outside the rooms', 'src/loose.cpp', '', ['src/loose.cpp', 'in no room']),
]


def make_checkout(root, files):
    with open(os.path.join(root, 'CONTRIBUTING.md'), 'w') as f:
        f.write(FLOORS)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def faults_of(root):
    return check_floors.check(root, os.path.join(root, 'CONTRIBUTING.md'))


class CheckFloors(unittest.TestCase):
    def test_cases(self):
        for name, path, text, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_checkout(root, {**BASE, path: text})
                faults = faults_of(root)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    for words in expected:
                        self.assertIn(words, faults[0])

    def test_every_fault_is_told(self):
        with tempfile.TemporaryDirectory() as root:
            make_checkout(root, {**BASE, 'src/ground/a.cpp': '#include "top/top.h"\n#include "ground/ground.h"\n'
                                 '#include "middle/middle.h"\n'})
            self.assertEqual([fault.split(' ', 1)[0] for fault in faults_of(root)],
                             ['src/ground/a.cpp:1:', 'src/ground/a.cpp:3:'])

    def test_a_floor_without_its_room(self):
        with tempfile.TemporaryDirectory() as root:
            make_checkout(root, {path: text for path, text in BASE.items() if not path.startswith('src/side/')})
            self.assertEqual(len(faults_of(root)), 1)
            self.assertIn('room side of the floors has no folder in src/', faults_of(root)[0])

    def test_the_command_fails_on_a_climbing_include(self):
        with tempfile.TemporaryDirectory() as root:
            make_checkout(root, {**BASE, 'src/ground/a.cpp': '#include "top/top.h"\n'})
            result = subprocess.run([sys.executable, CHECK, '--root', root], capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn('src/ground/a.cpp:1: #include "top/top.h": ground (floor 0) includes top (floor 2)',
                          result.stdout)

    def test_floors_block_missing(self):
        with tempfile.TemporaryDirectory() as root:
            make_checkout(root, BASE)
            with open(os.path.join(root, 'CONTRIBUTING.md'), 'w') as f:
                f.write('# Contributing\n')
            with self.assertRaisesRegex(SystemExit, 'no ```floors block'):
                faults_of(root)


if __name__ == '__main__':
    CHECK = sys.argv.pop(1)
    loader = importlib.machinery.SourceFileLoader('check_floors', CHECK)
    check_floors = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(check_floors)
    unittest.main()
