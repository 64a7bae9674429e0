"""The level graph as CMake writes it into a build folder (level_graph.json):
every library and program of src/ and tools/ with its folder, its sources and
its links. The include test and docs/architecture.md's levels table read it;
the graphs of the desktop and the web build are read together.
"""
import json
from pathlib import Path

LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
SOURCE_SUFFIXES = {".cpp", ".c"}
CONFIGURATIONS = {"native", "web"}


class Target:
    def __init__(self, entry, configuration):
        self.name = entry["name"]
        self.type = entry["type"]
        self.folder = entry["folder"]
        self.sources = list(entry["sources"])
        self.links = list(entry["links"])
        self.usage = list(entry["usage"])
        self.configurations = [configuration]

    @property
    def is_library(self):
        return self.type in LIBRARY_TYPES

    def merge(self, other):
        if other.folder != self.folder:
            raise ValueError(f"{self.name} lies in {self.folder} and in {other.folder}")
        for mine, theirs in ((self.sources, other.sources), (self.links, other.links), (self.usage, other.usage)):
            mine.extend(item for item in theirs if item not in mine)
        self.configurations.extend(other.configurations)


class Graph:
    def __init__(self, graph_files):
        self.targets = {}
        self.configurations = []
        for graph_file in graph_files:
            data = json.loads(Path(graph_file).read_text())
            configuration = data["configuration"]
            self.configurations.append(configuration)
            for entry in data["targets"]:
                target = Target(entry, configuration)
                if target.name in self.targets:
                    self.targets[target.name].merge(target)
                else:
                    self.targets[target.name] = target
        self.holders = {}
        for target in self.targets.values():
            for source in target.sources:
                self.holders.setdefault(source, []).append(target)

    @property
    def complete(self):
        """Whether every configuration's graph was read, so that every file of
        ours has a target."""
        return CONFIGURATIONS <= set(self.configurations)

    def ours(self, names):
        return [name for name in names if name in self.targets]

    def usage_of(self, name, seen=None):
        """A library with what its dependants get with it, transitively."""
        seen = set() if seen is None else seen
        if name not in seen:
            seen.add(name)
            for used in self.ours(self.targets[name].usage):
                self.usage_of(used, seen)
        return seen

    def reachable(self, name):
        """Everything a target links, transitively, itself included."""
        seen, todo = set(), [name]
        while todo:
            current = todo.pop()
            if current not in seen:
                seen.add(current)
                todo.extend(self.ours(self.targets[current].links))
        return seen

    def may_include(self, name):
        """The libraries whose headers a target's files may include: its own,
        and those of what it links, with what they pass on."""
        allowed = {name}
        for linked in self.ours(self.targets[name].links):
            self.usage_of(linked, allowed)
        return allowed

    def level(self, name, memo=None):
        """The longest chain of our links below a target."""
        memo = {} if memo is None else memo
        if name not in memo:
            below = [self.level(linked, memo) for linked in self.ours(self.targets[name].links)]
            memo[name] = 1 + max(below) if below else 0
        return memo[name]

    def linked_by(self, name):
        return [t.name for t in self.targets.values() if name in t.links]

    def in_folder(self, folder):
        return [t for t in self.targets.values() if t.folder == folder]

    def base_of(self, folder):
        """The library of a folder that every other target there links: the
        one that holds the folder's headers without a source of their own."""
        here = self.in_folder(folder)
        return [t for t in here if t.is_library and all(t.name in self.reachable(o.name) for o in here)]

    def holders_of(self, path, root):
        """The targets a file of the tree belongs to: those that build it; for
        a header, those that build its source, or else its folder's base
        library. None when no target of these graphs holds it."""
        path = Path(path)
        if path.as_posix() in self.holders:
            return self.holders[path.as_posix()]
        if path.suffix in SOURCE_SUFFIXES:
            return None
        folder = path.parent.as_posix()
        for suffix in SOURCE_SUFFIXES:
            source = path.with_suffix(suffix).as_posix()
            if source in self.holders:
                return self.holders[source]
            if (Path(root) / source).exists():
                return None
        return self.base_of(folder) or None
