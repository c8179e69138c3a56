#!/usr/bin/env python3
"""Steady-state bodies for llvm-mca, from GCC's assembly.

usage: loop_body.py FILE.s FUNCTION DIVISIONS [INDEX]
       loop_body.py --call FILE.s FUNCTION zmm|ymm

The first form prints the instructions of the innermost loop of FUNCTION (a label and a
backward jump to it) that holds DIVISIONS vdivpd instructions: the INDEX-th such loop in
the function, 0 by default (GCC emits the loop with tails first, then the NULL-tail one).

The second form prints the hot path of a vector-ABI function: its instructions from the
entry to the first ret, the conditional jumps to its other paths left out, between a load
of each argument register (%zmm0 and %zmm1, or %ymm0 and %ymm1) and a store of the
result: the steady state of a caller's loop that makes independent calls, without the
call and return themselves.
"""
import re
import sys


def fail(message):
    print(f"loop_body.py: {message}", file=sys.stderr)
    sys.exit(2)


def function_lines(path, function):
    """The lines of FUNCTION in the assembly file, from its label to its .size."""
    try:
        lines = open(path).read().split("\n")
    except OSError as e:
        fail(f"cannot read {path}: {e.strerror}")
    start = next((i for i, l in enumerate(lines) if l == function + ":"), None)
    if start is None:
        fail(f"no function {function} in {path}")
    end = next((i for i in range(start, len(lines)) if lines[i].strip().startswith(".size")), len(lines))
    return lines[start:end]


def is_instruction(line):
    return line.startswith("\t") and not line.strip().startswith(".")


def loop(path, function, divisions, index):
    body = function_lines(path, function)
    labels = {m.group(1): j for j, l in enumerate(body) if (m := re.match(r"^(\.L\w+):", l))}
    found = []
    for j, l in enumerate(body):
        m = re.match(r"\s+j[a-z]+\s+(\.L\w+)$", l)
        if m and m.group(1) in labels and labels[m.group(1)] < j:
            code = [x for x in body[labels[m.group(1)]:j + 1] if is_instruction(x)]
            if sum("vdivpd" in x for x in code) == divisions:
                found.append(code)
    if index >= len(found):
        fail(f"{function} has {len(found)} loops with {divisions} divisions, no loop {index}")
    print("\n".join(found[index]))


def hot_path(path, function, reg):
    code = []
    for line in function_lines(path, function)[1:]:
        if not is_instruction(line):
            continue
        op = line.split()[0]
        if op == "ret":
            break
        if op == "jmp":
            fail(f"{function} jumps before its first ret: no straight hot path")
        if not re.match(r"j[a-z]+$", op):
            code.append(line)
    else:
        fail(f"{function} has no ret")
    print(f"\tvmovupd\t(%rdi), %{reg}0\n\tvmovupd\t(%rsi), %{reg}1")
    print("\n".join(code))
    print(f"\tvmovupd\t%{reg}0, (%rdx)")


def main(argv):
    if len(argv) == 5 and argv[1] == "--call" and argv[4] in ("zmm", "ymm"):
        hot_path(argv[2], argv[3], argv[4])
    elif len(argv) in (4, 5) and argv[1] != "--call" and all(a.isdigit() for a in argv[3:]):
        loop(argv[1], argv[2], int(argv[3]), int(argv[4]) if len(argv) == 5 else 0)
    else:
        fail("usage: loop_body.py FILE.s FUNCTION DIVISIONS [INDEX] | loop_body.py --call FILE.s FUNCTION zmm|ymm")


main(sys.argv)
