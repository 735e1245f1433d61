#!/usr/bin/env python3
"""Tests of check_layers.py: small trees in, the exact faults out."""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
import unittest
from dataclasses import dataclass, field

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# low <- mid <- high, and a layer of two folders above them.
TABLE = """\
# lowest first
low:
mid: low
high: mid
pair [left right/sub]: high
"""


@dataclass
class Case:
    name: str
    files: dict[str, str]
    faults: list[str]
    table: str = TABLE
    # Files of the build tree, below <root>/build.
    generated: dict[str, str] = field(default_factory=dict)
    readme: str | None = None


CASES = [
    Case("clean tree: own layer, next to the includer, through a layer between, generated",
         files={
             "low/a.h": "",
             "low/b.h": '#include "a.h"\n#include <vector>\n',
             "mid/c.h": '#include "low/a.h"\n',
             "high/d.cpp": '#include "low/b.h"\n#include "mid/c.h"\n#include "high/d.h.inc"\n',
             "left/e.h": '#include "right/sub/f.h"\n#include "high/d.cpp"\n',
             "right/sub/f.h": "",
         },
         generated={"high/d.h.inc": '#include "mid/c.h"\n'},
         faults=[]),
    Case("an include of a higher layer",
         files={"low/a.h": '// why\n#include "mid/c.h"\n', "mid/c.h": ""},
         faults=['low/a.h:2: low may not include mid ("mid/c.h")']),
    Case("an include resolved next to the includer, then from the root",
         files={"mid/c.h": '#include "../high/d.h"\n  #  include "high/d.h"\n', "high/d.h": ""},
         faults=['mid/c.h:1: mid may not include high ("../high/d.h")',
                 'mid/c.h:2: mid may not include high ("high/d.h")']),
    Case("a generated file of a higher layer, not generated yet",
         files={"mid/c.cpp": '#include "high/ops.h.inc"\n#include "ops.cpp.inc"\n'},
         faults=['mid/c.cpp:1: mid may not include high ("high/ops.h.inc")']),
    Case("a generated file that includes a higher layer",
         files={"high/d.h": ""},
         generated={"mid/ops.h.inc": '#include "high/d.h"\n'},
         faults=['build/mid/ops.h.inc:1: mid may not include high ("high/d.h")']),
    Case("a file in no layer, an include of no layer, an include found nowhere",
         files={"right/loose.h": "", "low/a.h": '#include "tests/t.h"\n#include "gone.h"\n',
                "tests/t.h": ""},
         faults=['low/a.h:1: low may not include tests ("tests/t.h")',
                 'low/a.h:2: "gone.h" not found',
                 "right/loose.h: in no layer of the layer table"]),
    Case("a layer that builds on one below it in the table",
         table="low: mid\nmid:\n",
         files={},
         faults=["scripts/layers.txt:1: low may build only on layers listed before it, not mid"]),
    Case("a README whose Layers table differs from the layer table",
         table="low:\nmid: low\n",
         files={},
         readme="# x\n\n## Layers\n\n| layer | builds on |\n|---|---|\n"
                "| `low` | |\n| `mid` (`mid/`) | `high` |\n\n## Other\n\n| `x` | |\n",
         faults=['README.md: row 2 of the Layers table is "mid: high", '
                 'scripts/layers.txt says "mid: low"']),
    Case("a README whose Layers table matches",
         table="low:\nmid: low\n",
         files={},
         readme="## Layers\n\n| `low` | — |\n| `mid` | `low` |\n",
         faults=[]),
]


def write(root: str, files: dict[str, str]) -> None:
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_cases(self) -> None:
        for case in CASES:
            with self.subTest(case.name), tempfile.TemporaryDirectory() as root:
                write(root, {"scripts/layers.txt": case.table, **case.files})
                args = [sys.executable, CHECKER, "--root", root]
                if case.generated:
                    write(os.path.join(root, "build"), case.generated)
                    args += ["--generated", os.path.join(root, "build")]
                if case.readme is not None:
                    write(root, {"README.md": case.readme})
                    args += ["--readme", os.path.join(root, "README.md")]
                run = subprocess.run(args, capture_output=True, text=True, check=False)
                self.assertEqual(run.stderr.splitlines(), case.faults)
                self.assertEqual(run.returncode, 1 if case.faults else 0)


if __name__ == "__main__":
    unittest.main()
