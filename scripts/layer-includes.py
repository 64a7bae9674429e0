#!/usr/bin/env python3
"""Writes every #include of a header of ours by its folder's name.

    scripts/layer-includes.py [FILE...]

The spelling follows from where the header lies: under src/ by its path from
there ("iconfile/icon_codec.h" is src/iconfile/icon_codec.h,
"platform/headless/headless_backend.h" is src/platform/headless/), and every
other header by its path from the top ("tests/support/headless_fixture.h").
A bare name ("primitives.h") is rewritten when one header of ours has that
name; runs of quoted includes are kept sorted. Without FILE arguments, every
C and C++ file git tracks. Which includes a file may have at all is the
include test's (tests/layers/check_includes.py), from the target links.
"""
import re
import subprocess
import sys
from pathlib import Path

# The one folder whose headers are named from inside it.
SOURCE_ROOT = "src/"
# Headers that are not ours to include: the stand-in libraries that the
# generated programs are compiled against.
SKIP = "tests/editor/standins/"

INCLUDE = re.compile(r'^(\s*#\s*include\s+)"([^"]+)"(.*)$')


def spelling(path):
    return path.removeprefix(SOURCE_ROOT)


def tracked(patterns):
    out = subprocess.run(["git", "ls-files", *patterns], check=True, capture_output=True, text=True).stdout
    return [p for p in out.splitlines() if not p.startswith(SKIP)]


def main(argv):
    top = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True, capture_output=True,
                         text=True).stdout.strip()
    headers = {}
    for path in tracked([f"{top}/*.h"]):
        headers.setdefault(Path(path).name, []).append(path)
    files = argv[1:] or tracked([f"{top}/*.cpp", f"{top}/*.h", f"{top}/*.c"])
    for name in files:
        lines = Path(name).read_text().split("\n")
        changed = False
        for i, line in enumerate(lines):
            m = INCLUDE.match(line)
            if not m or "/" in m.group(2):
                continue
            found = headers.get(m.group(2), [])
            if len(found) != 1:
                continue
            lines[i] = f'{m.group(1)}"{spelling(found[0])}"{m.group(3)}'
            changed = True
        if not changed:
            continue
        # Each run of quoted includes in order again.
        i = 0
        while i < len(lines):
            j = i
            while j < len(lines) and INCLUDE.match(lines[j]):
                j += 1
            if j > i:
                lines[i:j] = sorted(lines[i:j], key=lambda l: INCLUDE.match(l).group(2))
                i = j
            else:
                i += 1
        Path(name).write_text("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
