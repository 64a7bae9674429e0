#!/usr/bin/env python3
"""Writes the levels table of docs/architecture.md from the level graph that
the target links make (level_graph.json of a desktop and of a web build).

    scripts/architecture-table.py [--check] [DESKTOP_BUILD [WEB_BUILD]]

The builds default to build/release and build/web (scripts/test.sh makes
both; a configured build is enough). With --check nothing is written: it
fails when the committed table differs, and says how to write it again.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from level_graph import Graph  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
DOCUMENT = ROOT / "docs" / "architecture.md"
BEGIN = "<!-- levels table: written by scripts/architecture-table.py -->"
END = "<!-- end of the levels table -->"
COMMAND = "scripts/architecture-table.py"


def code(names):
    return ", ".join(f"`{name}`" for name in names) or "—"


def include_as(graph, target):
    """How the target's headers are included: its folder's name, or its own
    headers where the folder holds several libraries."""
    if not target.is_library:
        return "—"
    folder = ROOT / target.folder
    spelled = target.folder.removeprefix("src/")
    if len(graph.in_folder(target.folder)) == 1:
        return f"`{spelled}/…`"
    if target in graph.base_of(target.folder):
        return f"`{spelled}/…` (the others)"
    headers = sorted(h.name for h in folder.glob("*.h")
                     if target in (graph.holders_of(h.relative_to(ROOT).as_posix(), ROOT) or []))
    return ", ".join(f"`{spelled}/{h}`" for h in headers) or "—"


def links(graph, target):
    ours = graph.ours(target.links)
    public = [name for name in ours if name in target.usage or not target.is_library]
    private = [name for name in ours if name not in public]
    others = [name for name in target.links if name not in ours]
    text = code(public) if public or not private else ""
    if private:
        text += ("; " if text else "") + "private " + code(private)
    if others:
        text += ("; " if text else "") + ", ".join(others)
    return text


def name_cell(graph, target):
    cell = f"`{target.name}`"
    if graph.complete and len(target.configurations) == 1:
        cell += " (web only)" if target.configurations[0] == "web" else " (desktop only)"
    return cell


def table(graph):
    rows = ["| Level | Target | Folder | Include as | Links | Linked by |", "|---|---|---|---|---|---|"]
    shown = [t for t in graph.targets.values() if t.folder.startswith("src/")]
    order = {name: i for i, name in enumerate(graph.targets)}
    shown.sort(key=lambda t: (not t.is_library, graph.level(t.name), order[t.name]))
    for target in shown:
        rows.append(f"| {graph.level(target.name)} | {name_cell(graph, target)} | `{target.folder}/` "
                    f"| {include_as(graph, target)} | {links(graph, target)} "
                    f"| {code(graph.linked_by(target.name))} |")
    return "\n".join(rows) + "\n"


def with_table(document, rows):
    before, begin, rest = document.partition(BEGIN + "\n")
    _, end, after = rest.partition(END)
    if not begin or not end:
        raise SystemExit(f"{DOCUMENT}: the markers {BEGIN!r} and {END!r} are missing")
    return before + begin + rows + end + after


def main(argv):
    check = "--check" in argv
    builds = [a for a in argv[1:] if a != "--check"]
    folders = [Path(b) for b in builds] or [ROOT / "build" / "release", ROOT / "build" / "web"]
    graph_files = [folder / "level_graph.json" for folder in folders]
    missing = [str(g) for g in graph_files if not g.is_file()]
    if missing:
        print(f"no level graph in {', '.join(missing)}: configure the desktop build (cmake -S . -B build/release) "
              "and the web build (scripts/build-web.sh) first", file=sys.stderr)
        return 77
    document = DOCUMENT.read_text()
    wanted = with_table(document, table(Graph(graph_files)))
    if wanted == document:
        return 0
    if check:
        print(f"{DOCUMENT.relative_to(ROOT)}: the levels table differs from the target links; write it again with\n"
              f"  {' '.join([COMMAND, *builds])}")
        return 1
    DOCUMENT.write_text(wanted)
    print(f"wrote the levels table of {DOCUMENT.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
