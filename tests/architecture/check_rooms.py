#!/usr/bin/env python3
"""Fails when the includes under src/ break the one-way folder order.

A header and its .cpp are one unit. Fails on an include cycle of units that
spans two top-level folders, a cycle of more than MAX_CYCLE units, or two
folders that include each other other than the pairs in ALLOWED_PAIRS (see
docs/architecture.md). Usage: check_rooms.py [src]
"""
import os
import re
import sys
from collections import defaultdict

MAX_CYCLE = 8
ALLOWED_PAIRS = {("cfg", "data"), ("data", "network_device")}

root = sys.argv[1] if len(sys.argv) > 1 else "src"
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
files = {}
for d, _, names in os.walk(root):
    for n in names:
        if n.endswith((".h", ".cpp")):
            path = os.path.join(d, n)
            with open(path, encoding="utf-8", errors="replace") as f:
                files[os.path.relpath(path, root)] = f.read()


def unit(p):
    return os.path.splitext(p)[0]


def folder(u):
    return u.split("/")[0] if "/" in u else "."


edges = defaultdict(set)
for p, text in files.items():
    for target in include.findall(text):
        for cand in (target, os.path.normpath(os.path.join(os.path.dirname(p), target))):
            if cand in files:
                if unit(cand) != unit(p):
                    edges[unit(p)].add(unit(cand))
                break
units = sorted({unit(p) for p in files})

# Strongly connected components (iterative Tarjan).
index, low, on, stack, comps = {}, {}, set(), [], []
counter = 0
for start in units:
    if start in index:
        continue
    work = [(start, iter(sorted(edges[start])))]
    index[start] = low[start] = counter
    counter += 1
    stack.append(start)
    on.add(start)
    while work:
        v, it = work[-1]
        advanced = False
        for w in it:
            if w not in index:
                index[w] = low[w] = counter
                counter += 1
                stack.append(w)
                on.add(w)
                work.append((w, iter(sorted(edges[w]))))
                advanced = True
                break
            if w in on:
                low[v] = min(low[v], index[w])
        if advanced:
            continue
        work.pop()
        if work:
            low[work[-1][0]] = min(low[work[-1][0]], low[v])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

problems = []
for c in comps:
    if len({folder(u) for u in c}) > 1:
        problems.append("include cycle across folders: " + ", ".join(c))
    elif len(c) > MAX_CYCLE:
        problems.append(f"include cycle of {len(c)} units: " + ", ".join(c))
between = defaultdict(list)
for a, bs in edges.items():
    for b in bs:
        if folder(a) != folder(b):
            between[(folder(a), folder(b))].append(f"{a} -> {b}")
for (x, y), lines in sorted(between.items()):
    if x < y and (y, x) in between and (x, y) not in ALLOWED_PAIRS:
        problems.append(f"{x} and {y} include each other: {lines[0]}; {between[(y, x)][0]}")
print(f"{len(units)} units; {len(comps)} include cycles, the largest {max(map(len, comps), default=0)} units")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
