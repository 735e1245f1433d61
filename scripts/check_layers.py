#!/usr/bin/env python3
"""Checks every #include "..." of the layered folders against the layer table.

    check_layers.py [--root DIR] [--table FILE] [--generated BUILD_DIR] [--readme FILE]

The table (scripts/layers.txt) names the layers lowest first, the folders each
holds and the layers each builds on. Every .h, .cpp and .inc file below the
table's top folders must be in a layer, and every quoted include of it must
resolve to its own layer or to one it may include. With --generated, the files
the build generated below the same folders (the opgen .inc files) are checked
too; with --readme, the "Layers" table of that file must list the same layers
in the same order with the same uses. Each fault is one line on stderr, a
forbidden include as

    file:line: <from-layer> may not include <to-layer> ("path")

and the exit status is 1 when there is any.
"""

from __future__ import annotations

import argparse
import os
import posixpath
import re
import sys
from dataclasses import dataclass

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# After the includer's folder, quoted includes are searched on these paths
# (vextal_add_library), in the source tree and then in the build tree.
INCLUDE_DIRS = ("", "include")
TABLE_LINE = re.compile(r"(\S+)\s*(?:\[([^\]]*)\])?")


@dataclass
class Layer:
    name: str
    folders: list[str]
    uses: list[str]


def read_table(path: str, shown: str, faults: list[str]) -> list[Layer]:
    layers: dict[str, Layer] = {}
    owner: dict[str, str] = {}
    with open(path, encoding="utf-8") as table:
        for number, text in enumerate(table, 1):
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            where = f"{shown}:{number}"
            head, colon, uses = text.partition(":")
            match = TABLE_LINE.fullmatch(head.strip())
            if not colon or not match:
                faults.append(f"{where}: expected '<layer> [<folder> ...]: <layer> ...'")
                continue
            name = match.group(1)
            folders = match.group(2).split() if match.group(2) is not None else [name]
            if name in layers:
                faults.append(f"{where}: layer {name} is declared twice")
                continue
            for folder in folders:
                if folder in owner:
                    faults.append(f"{where}: folder {folder} is in {owner[folder]} already")
                owner.setdefault(folder, name)
            for use in uses.split():
                if use not in layers:
                    faults.append(
                        f"{where}: {name} may build only on layers listed before it, not {use}")
            layers[name] = Layer(name, folders, uses.split())
    return list(layers.values())


class Checker:
    def __init__(self, root: str, layers: list[Layer], generated: str | None, faults: list[str]):
        self.root = root
        self.generated = generated
        self.faults = faults
        self.folders = sorted(
            ((folder, layer.name) for layer in layers for folder in layer.folders),
            key=lambda entry: -len(entry[0]))
        self.allowed: dict[str, set[str]] = {}
        for layer in layers:
            allowed = {layer.name}
            for use in layer.uses:
                allowed |= self.allowed.get(use, set())
            self.allowed[layer.name] = allowed

    def layer_of(self, path: str) -> str | None:
        for folder, name in self.folders:
            if path == folder or path.startswith(folder + "/"):
                return name
        return None

    def trees(self) -> list[str]:
        return [self.root] + ([self.generated] if self.generated else [])

    def resolve(self, includer: str, target: str) -> str | None:
        """The repository-relative path `target` names, or None."""
        candidates = [posixpath.join(posixpath.dirname(includer), target)]
        candidates += [posixpath.join(folder, target) for folder in INCLUDE_DIRS]
        candidates = [posixpath.normpath(path) for path in candidates]
        candidates = [path for path in candidates if not path.startswith("../")]
        for tree in self.trees():
            for path in candidates:
                if os.path.isfile(os.path.join(tree, path)):
                    return path
        # A generated file not generated yet: where the build will put it.
        if target.endswith(".inc") and candidates:
            return candidates[0] if "/" not in target else posixpath.normpath(target)
        return None

    def check_file(self, tree: str, path: str) -> None:
        shown = display(os.path.join(tree, path), self.root)
        layer = self.layer_of(path)
        if layer is None:
            self.faults.append(f"{shown}: in no layer of the layer table")
            return
        with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as source:
            for number, text in enumerate(source, 1):
                match = INCLUDE.match(text)
                if not match:
                    continue
                target = match.group(1)
                resolved = self.resolve(path, target)
                if resolved is None:
                    self.faults.append(f'{shown}:{number}: "{target}" not found')
                    continue
                to = self.layer_of(resolved) or posixpath.dirname(resolved)
                if to not in self.allowed[layer]:
                    self.faults.append(f'{shown}:{number}: {layer} may not include {to} ("{target}")')

    def check(self) -> None:
        tops = sorted({folder.split("/", 1)[0] for folder, _ in self.folders})
        for path in source_files(self.root, tops):
            self.check_file(self.root, path)
        if self.generated:
            folders = sorted(folder for folder, _ in self.folders)
            for path in source_files(self.generated, folders):
                self.check_file(self.generated, path)


def source_files(tree: str, folders: list[str]) -> list[str]:
    found: set[str] = set()
    for folder in folders:
        for dirpath, dirnames, filenames in os.walk(os.path.join(tree, folder)):
            dirnames[:] = [name for name in dirnames if name != "CMakeFiles"]
            for name in filenames:
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(dirpath, name), tree)
                    found.add(path.replace(os.sep, "/"))
    return sorted(found)


def display(path: str, root: str) -> str:
    relative = os.path.relpath(path, root)
    return path if relative.startswith("..") else relative.replace(os.sep, "/")


def check_readme(path: str, shown: str, table: str, layers: list[Layer], faults: list[str]) -> None:
    """The rows of the "Layers" section: `layer` first, its uses in the last cell."""
    rows: list[tuple[str, list[str]]] = []
    in_section = False
    with open(path, encoding="utf-8") as readme:
        for text in readme:
            if text.startswith("## "):
                in_section = text.strip() == "## Layers"
                continue
            cells = [cell.strip() for cell in text.strip().strip("|").split("|")]
            names = re.findall(r"`([^`]+)`", cells[0]) if in_section and text.startswith("|") else []
            if names:
                rows.append((names[0], re.findall(r"`([^`]+)`", cells[-1]) if len(cells) > 1 else []))
    expected = [(layer.name, layer.uses) for layer in layers]
    if rows == expected:
        return
    for index in range(max(len(rows), len(expected))):
        got = rows[index] if index < len(rows) else None
        want = expected[index] if index < len(expected) else None
        if got != want:
            faults.append(f"{shown}: row {index + 1} of the Layers table is {describe(got)}, "
                       f"{table} says {describe(want)}")
            return


def describe(row: tuple[str, list[str]] | None) -> str:
    if row is None:
        return "missing"
    return '"' + row[0] + ":" + "".join(" " + use for use in row[1]) + '"'


def main(argv: list[str]) -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the repository")
    parser.add_argument("--table", help="the layer table (default: <root>/scripts/layers.txt)")
    parser.add_argument("--generated", help="a build tree whose generated files to check too")
    parser.add_argument("--readme", help="a file whose Layers table must match the layer table")
    args = parser.parse_args(argv)

    root = os.path.abspath(args.root)
    table = os.path.abspath(args.table or os.path.join(root, "scripts", "layers.txt"))
    faults: list[str] = []
    layers = read_table(table, display(table, root), faults)
    if not faults:
        generated = os.path.abspath(args.generated) if args.generated else None
        Checker(root, layers, generated, faults).check()
        if args.readme:
            readme = os.path.abspath(args.readme)
            check_readme(readme, display(readme, root), display(table, root), layers, faults)
    for line in faults:
        print(line, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
