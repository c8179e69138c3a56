#!/usr/bin/env python3
"""The instruction mix of a loop body printed by loop_body.py, as one Markdown row.

usage: loop_mix.py BODY.s NAME ELEMENTS

Columns: elements per body, instructions, multiply-class (vfmadd/vfmsub/vfnmadd/vfnmsub,
vmulpd, vscalefpd), add-class (vaddpd, vsubpd), vdivpd, the rounding (vroundpd,
vrndscalepd), integer, bitwise and shuffle operations, loads (every instruction with a
memory source, broadcasts included; those from the stack in brackets), stores, and the
rest (register moves, loop control).
"""
import re
import sys

MULTIPLY = re.compile(r"v(fn?m(add|sub)\d+pd|mulpd|scalefpd)$")
INTEGER = re.compile(r"(vp(?!broadcast)|vshuf|vblend|vand|vor|vxor|vperm|vextract|vinsert|k(or|and|mov|test))")


def operands(text):
    # AT&T syntax: commas inside parentheses belong to an address; the destination is last.
    return [o.strip() for o in re.split(r",(?![^(]*\))", text)] if text else []


def mix(lines):
    count = dict(instructions=0, multiply=0, add=0, div=0, round=0, integer=0, loads=0, stack=0, stores=0, rest=0)
    for line in lines:
        line = line.strip()
        if not line:
            continue
        count["instructions"] += 1
        op, text = (line.split(None, 1) + [""])[:2]
        ops = operands(text.strip())
        memory = any("(" in o for o in ops)
        if memory and "(" in ops[-1]:
            count["stores"] += 1
            continue
        if memory:
            count["loads"] += 1
            count["stack"] += any(r in text for r in ("(%rbp)", "(%rsp)"))
        if MULTIPLY.match(op):
            count["multiply"] += 1
        elif op in ("vaddpd", "vsubpd"):
            count["add"] += 1
        elif op == "vdivpd":
            count["div"] += 1
        elif op in ("vroundpd", "vrndscalepd"):
            count["round"] += 1
        elif INTEGER.match(op):
            count["integer"] += 1
        elif not (memory and (op.startswith("vmov") or "broadcast" in op)):
            count["rest"] += 1
    return count


def main(argv):
    if len(argv) != 4 or not argv[3].isdigit():
        print("loop_mix.py: usage: loop_mix.py BODY.s NAME ELEMENTS", file=sys.stderr)
        sys.exit(2)
    try:
        lines = open(argv[1]).read().split("\n")
    except OSError as e:
        print(f"loop_mix.py: cannot read {argv[1]}: {e.strerror}", file=sys.stderr)
        sys.exit(2)
    c = mix(lines)
    if c["instructions"] == 0:
        print(f"loop_mix.py: {argv[1]} holds no instruction", file=sys.stderr)
        sys.exit(2)
    loads = f"{c['loads']} ({c['stack']} from the stack)" if c["stack"] else str(c["loads"])
    print(f"| {argv[2]} | {argv[3]} | {c['instructions']} | {c['multiply']} | {c['add']} | {c['div']} | {c['round']} | "
          f"{c['integer']} | {loads} | {c['stores']} | {c['rest']} |")


main(sys.argv)
