#!/usr/bin/env python3
"""Checks that every source file of the tree fits in a head: no more than 450
lines, the font data aside.

    check_file_lengths.py SOURCE_FOLDER
"""
import sys
from pathlib import Path

LIMIT = 450
FOLDERS = ("src", "tools", "tests", "bench", "scripts", "web", "cmake", "data")
SUFFIXES = {".cpp", ".h", ".c", ".py", ".sh", ".js", ".cmake", ".html", ".css"}
SKIP_PARTS = {"node_modules"}
# Tables of glyphs, not code to read.
FONT_DATA = {"src/platform/font_8x8.cpp", "src/platform/stroked_font.cpp"}
# Files still to be split; each leaves this list when it fits.
BEING_SPLIT = {
    "src/platform/sdl/sdl_backend.cpp",
}


def sources(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.is_file() and (path.suffix in SUFFIXES or path.name == "CMakeLists.txt") \
                    and not SKIP_PARTS & set(path.parts):
                yield path.relative_to(root).as_posix(), path


def main(argv):
    root = Path(argv[1]).resolve()
    problems, longest = [], []
    for name, path in sources(root):
        lines = len(path.read_text(errors="replace").splitlines())
        longest.append((lines, name))
        if name in FONT_DATA:
            continue
        if lines > LIMIT and name not in BEING_SPLIT:
            problems.append(f"{name}: {lines} lines, over {LIMIT}: split it by what its parts do")
        if lines <= LIMIT and name in BEING_SPLIT:
            problems.append(f"{name}: {lines} lines now: take it off BEING_SPLIT in {Path(__file__).name}")
    print("the longest:", ", ".join(f"{name} {lines}" for lines, name in sorted(longest, reverse=True)[:5]))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
