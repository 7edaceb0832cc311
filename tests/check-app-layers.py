#!/usr/bin/env python3
"""Checks the include structure of app/: each folder includes only the folders below it,
and no two units (a header with its source file) include each other, directly or round a
longer loop."""
import re
import sys
from pathlib import Path

# The folders each folder may include, its own besides.
ALLOWED = {
    "workspace": set(),
    "shell": {"workspace"},
    "services": {"workspace"},
    "picker": {"services", "shell", "workspace"},
    "logon": {"picker", "services", "shell", "workspace"},
    "window": {"logon", "picker", "services", "shell", "workspace"},
    "frame": {"window", "logon", "picker", "services", "shell", "workspace"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"app/([^/"]+)/([^"]+)\.h"', re.M)


def strong_components(graph):
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph[node]):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            result.append(component)

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return result


def main(root):
    app = Path(root) / "app"
    faults = []
    graph = {}
    for file in sorted(app.glob("*/*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        folder = file.parent.name
        unit = f"{folder}/{file.stem}"
        graph.setdefault(unit, set())
        for target_folder, target_stem in INCLUDE.findall(file.read_text(errors="replace")):
            if target_folder != folder and target_folder not in ALLOWED.get(folder, set()):
                faults.append(f"{file.relative_to(root)} includes app/{target_folder}/{target_stem}.h")
            target = f"{target_folder}/{target_stem}"
            if target != unit:
                graph[unit].add(target)
                graph.setdefault(target, set())
    for component in strong_components(graph):
        if len(component) > 1:
            faults.append("include cycle: " + " <-> ".join(sorted(component)))
    for fault in faults:
        print(fault)
    print(f"checked {len(graph)} units")
    return 1 if faults or not graph else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
