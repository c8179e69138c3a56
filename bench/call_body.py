#!/usr/bin/env python3
"""The hot path of a vector-ABI function, from GCC's assembly, as a loop body for llvm-mca.

usage: call_body.py FILE.s FUNCTION WIDTH_REGISTER

Prints the instructions of FUNCTION from its entry to its first ret, the conditional
jumps to its other paths left out, between a load of each argument register (%zmm0,
%zmm1 or %ymm0, %ymm1: WIDTH_REGISTER names the first) and a store of the result: the
steady state of a caller's loop that makes independent calls, without the call and
return themselves.
"""
import re
import sys


def fail(message):
    print(f"call_body.py: {message}", file=sys.stderr)
    sys.exit(2)


def main(argv):
    if len(argv) != 4 or argv[3] not in ("zmm", "ymm"):
        fail("usage: call_body.py FILE.s FUNCTION zmm|ymm")
    path, function, reg = argv[1], argv[2], argv[3]
    try:
        lines = open(path).read().split("\n")
    except OSError as e:
        fail(f"cannot read {path}: {e.strerror}")
    start = next((i for i, l in enumerate(lines) if l == function + ":"), None)
    if start is None:
        fail(f"no function {function} in {path}")
    body = []
    for line in lines[start + 1:]:
        if not line.startswith("\t") or line.strip().startswith("."):
            continue
        op = line.split()[0]
        if op == "ret":
            break
        if re.match(r"j[a-z]+$", op) and op != "jmp":
            continue
        if op == "jmp":
            fail(f"{function} jumps before its first ret: no straight hot path")
        body.append(line)
    else:
        fail(f"{function} has no ret")
    print(f"\tvmovupd\t(%rdi), %{reg}0\n\tvmovupd\t(%rsi), %{reg}1")
    print("\n".join(body))
    print(f"\tvmovupd\t%{reg}0, (%rdx)")


main(sys.argv)
