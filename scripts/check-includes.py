#!/usr/bin/env python3
"""Checks the floors of the source tree from its #include lines.

  - nothing in engine/ or x11emu/src/ includes from frontend/ or patternfiles/;
  - patternfiles/ includes from frontend/ only the screen seam:
    screen.h, viewport.h, input_line.h, cell_display.h and long_work.h;
  - nothing in engine/ or patternfiles/ includes an X11 header: they
    reach the window system through the front end's seam alone;
  - batch/ includes from frontend/ only startup.h and the screen seam,
    none of the explorer's commands;
  - no circle between units, where a .cpp and its .h are one unit and a unit
    depends on every unit whose header it includes.

Usage: check-includes.py [ROOT]   (ROOT defaults to the repository). Prints
every include against the rules and every circle; exits 1 when there is any.
"""
import os
import re
import sys

SOURCE_DIRS = ["engine", "patternfiles", "frontend", "batch", "x11emu", "bench", "tests"]
PATTERN_SEAM = {
    "frontend/screen.h",
    "frontend/viewport.h",
    "frontend/input_line.h",
    "frontend/cell_display.h",
    "frontend/long_work.h",
}
# The batch runner starts the core as the explorer does and runs the
# mechanisms itself; the explorer's commands are not its own.
BATCH_FRONT_END = PATTERN_SEAM | {"frontend/startup.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
WINDOW_SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](X11/[^>"]+)[>"]')
FLOORS_WITHOUT_X11 = ("engine/", "patternfiles/")


def source_files(root):
    for top in SOURCE_DIRS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def includes_of(root, path, known):
    """The project files `path` includes, as paths from the root: a name is
    looked up beside the including file first, then from the root."""
    found = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            beside = os.path.normpath(os.path.join(os.path.dirname(path), m.group(1)))
            for candidate in (beside, os.path.normpath(m.group(1))):
                if candidate in known:
                    found.append((number, candidate))
                    break
    return found


def window_system_includes(root, path):
    """The X11 headers `path` includes, with their line numbers."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = WINDOW_SYSTEM_INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def unit_of(path):
    return os.path.splitext(path)[0]


def rule_broken(path, target):
    if path.startswith(("engine/", "x11emu/src/")) and target.startswith(("frontend/", "patternfiles/")):
        return "the engine and the Windows layer include nothing of frontend/ or patternfiles/"
    if path.startswith("patternfiles/") and target.startswith("frontend/") and target not in PATTERN_SEAM:
        return "patternfiles/ reaches frontend/ only through " + ", ".join(sorted(PATTERN_SEAM))
    if path.startswith("batch/") and target.startswith("frontend/") and target not in BATCH_FRONT_END:
        return "batch/ reaches frontend/ only through startup.h and the screen seam"
    return None


def circles(graph):
    """Strongly connected components of more than one unit (Tarjan)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    files = list(source_files(root))
    known = set(files)
    graph = {}
    broken = 0
    for path in files:
        unit = unit_of(path)
        graph.setdefault(unit, set())
        if path.startswith(FLOORS_WITHOUT_X11):
            for number, header in window_system_includes(root, path):
                print(f"{path}:{number}: includes {header}: engine/ and patternfiles/ include no X11 header")
                broken += 1
        for number, target in includes_of(root, path, known):
            reason = rule_broken(path, target)
            if reason:
                print(f"{path}:{number}: includes {target}: {reason}")
                broken += 1
            if unit_of(target) != unit:
                graph[unit].add(unit_of(target))
    found = circles(graph)
    for component in found:
        print(f"circle of {len(component)} units: " + " ".join(component))
    if broken or found:
        print(f"include check: {broken} includes against the rules, {len(found)} circles")
        return 1
    print(f"include check: {len(files)} files, no include against the rules, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
