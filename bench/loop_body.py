#!/usr/bin/env python3
"""The steady-state body of a batched loop, from GCC's assembly, for llvm-mca.

usage: loop_body.py FILE.s FUNCTION DIVISIONS [INDEX]

Prints the instructions of the innermost loop of FUNCTION (a label and a backward jump
to it) that holds DIVISIONS vdivpd instructions: the INDEX-th such loop in the
function, 0 by default (GCC emits the loop with tails first, then the NULL-tail one).
"""
import re
import sys


def fail(message):
    print(f"loop_body.py: {message}", file=sys.stderr)
    sys.exit(2)


def main(argv):
    if len(argv) not in (4, 5) or not argv[3].isdigit() or (len(argv) == 5 and not argv[4].isdigit()):
        fail("usage: loop_body.py FILE.s FUNCTION DIVISIONS [INDEX]")
    path, function, divisions = argv[1], argv[2], int(argv[3])
    index = int(argv[4]) if len(argv) == 5 else 0
    try:
        lines = open(path).read().split("\n")
    except OSError as e:
        fail(f"cannot read {path}: {e.strerror}")
    start = next((i for i, l in enumerate(lines) if l == function + ":"), None)
    if start is None:
        fail(f"no function {function} in {path}")
    end = next((i for i in range(start, len(lines)) if lines[i].strip().startswith(".size")), len(lines))
    body = lines[start:end]
    labels = {m.group(1): j for j, l in enumerate(body) if (m := re.match(r"^(\.L\w+):", l))}
    found = []
    for j, l in enumerate(body):
        m = re.match(r"\s+j[a-z]+\s+(\.L\w+)$", l)
        if m and m.group(1) in labels and labels[m.group(1)] < j:
            code = [x for x in body[labels[m.group(1)]:j + 1] if x.startswith("\t") and not x.strip().startswith(".")]
            if sum("vdivpd" in x for x in code) == divisions:
                found.append(code)
    if index >= len(found):
        fail(f"{function} has {len(found)} loops with {divisions} divisions, no loop {index}")
    print("\n".join(found[index]))


main(sys.argv)
