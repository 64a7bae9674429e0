#!/usr/bin/env python3
"""Checks every include of a header of ours against the level graph that the
target links make (level_graph.json, written by CMake into the build folder).

    check_includes.py SOURCE_FOLDER GRAPH [GRAPH...]

- An include names the header by its folder: "platform/headless/headless_backend.h"
  is src/platform/headless/headless_backend.h ("tests/..." and "bench/..." are
  named from the top).
- A file of a library's folder includes only headers of that library and of
  the libraries it links, with what they pass on; a program's file (src/main,
  tools/) only those of what the program links. Tests and benchmarks include
  anything of src/.
- The backends' headers belong to the backends, the programs, the tools, the
  tests and the benchmarks: no library above the platform picks its backend.

A graph file that does not exist is left out (the web build's, before the web
edition is built); files that only another build's targets hold are then
counted as not checked. With the desktop's and the web build's graphs, every
file of src/ and tools/ must belong to a target.
"""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from level_graph import Graph  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
BACKENDS = ("platform/sdl/", "platform/headless/", "platform/web/")
CHOOSE_BACKENDS = ("src/platform/sdl/", "src/platform/headless/", "src/platform/web/", "src/main/",
                   "tools/", "tests/", "bench/")
FROM_THE_TOP = ("tests/", "bench/")
ANYTHING = ("tests/", "bench/")
SKIP = ("tests/editor/standins/",)


def files_of(root):
    for top in ("src", "tools", "tests", "bench"):
        for path in sorted((root / top).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix in (".cpp", ".h", ".c") and not relative.startswith(SKIP):
                yield relative


def header_path(name):
    return name if name.startswith(FROM_THE_TOP) else "src/" + name


def names(targets):
    return ", ".join(sorted(targets))


class Checker:
    def __init__(self, root, graph):
        self.root = root
        self.graph = graph
        self.problems = []
        self.unheld = []

    def report(self, where, text):
        self.problems.append(f"{where}: {text}")

    def check_file(self, path):
        holders = None
        if not path.startswith(ANYTHING):
            holders = self.graph.holders_of(path, self.root)
            if holders is None:
                self.unheld.append(path)
                return
        allowed = set()
        for holder in holders or []:
            allowed |= self.graph.may_include(holder.name)
        lines = (self.root / path).read_text(errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match:
                self.check_include(path, f'{path}:{number}: "{match.group(1)}"', match.group(1), holders, allowed)

    def check_include(self, path, where, name, holders, allowed):
        if "/" not in name:
            return self.report(where, "name the header's folder")
        header = header_path(name)
        if not (self.root / header).is_file():
            return self.report(where, f"no such header ({header})")
        if name.startswith(BACKENDS) and not path.startswith(CHOOSE_BACKENDS):
            self.report(where, "a backend is chosen by a program, a tool, a test or a benchmark")
        if name.startswith(FROM_THE_TOP):
            if holders is not None and not path.startswith("tools/"):
                self.report(where, "the tests' and benchmarks' files are for tests, benchmarks and tools")
            return None
        if holders is None:
            return None
        header_holders = self.graph.holders_of(header, self.root)
        if header_holders is None:
            return self.report(where, f"{header} belongs to no target of this build")
        if not any(h.name in allowed for h in header_holders):
            who = names(h.name for h in holders)
            return self.report(where, f"{header} is {names(h.name for h in header_holders)}'s, and {who} "
                                      f"({Path(path).parent.as_posix()}/) may include only {names(allowed)}")
        return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(argv[1]).resolve()
    graph_files = [g for g in argv[2:] if Path(g).is_file()]
    graph = Graph(graph_files)
    checker = Checker(root, graph)
    checked = 0
    for path in files_of(root):
        checker.check_file(path)
        checked += 1
    if checker.unheld and graph.complete:
        for path in checker.unheld:
            checker.report(path, "no target of the desktop or the web build holds this file")
    for problem in checker.problems:
        print(problem)
    print(f"graphs: {', '.join(graph_files)} ({', '.join(graph.configurations)})")
    if checker.unheld and not graph.complete:
        print(f"{len(checker.unheld)} files held only by another build's targets, not checked: "
              f"{' '.join(checker.unheld)}")
    if checker.problems:
        print(f"{len(checker.problems)} problems: the includes must follow the target links")
        return 1
    print(f"every include names its folder and goes downwards ({checked - len(checker.unheld)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
