#!/usr/bin/env python3
"""Writes every #include of a header of ours with the header's layer in front.

    scripts/layer-includes.py [FILE...]

The spelling follows from where the header lies, one include root per layer
(as the CMake files set them): base/codepage/codepage.h is
"codepage/codepage.h", toolkit/platform/platform.h is "platform/platform.h",
editor/iconfile/icon_codec.h is "iconfile/icon_codec.h", and every other
header is named by its path from the top ("toolkit/primitives.h",
"tests/support/headless_fixture.h"). A bare name ("primitives.h") is rewritten
when one header of ours has that name; runs of quoted includes are kept
sorted. Without FILE arguments, every C and C++ file git tracks.
"""
import re
import subprocess
import sys
from pathlib import Path

# Folders whose contents are included from their parent: (folder, spelling).
ROOTS = [("src/", "")]
# Headers that are not ours to include: the stand-in libraries that the
# generated programs are compiled against.
SKIP = "tests/editor/standins/"

INCLUDE = re.compile(r'^(\s*#\s*include\s+)"([^"]+)"(.*)$')


def spelling(path):
    for folder, prefix in ROOTS:
        if path.startswith(folder):
            return prefix + path[len(folder):]
    return path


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
