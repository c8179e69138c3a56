#!/usr/bin/env bash
# Instructions per call on 32-bit PowerPC under qemu-ppc: the kernel's own, the whole call
# with scalb, scalb alone and the platform's exp (bench/ppc_instructions_per_call.sh says
# how they are counted).  The ppc row's test ppc32_own_instructions_per_call_at_most_64
# runs the same count.
#   bash scripts/ppc-instructions.sh [N]      (N = 1000 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

n=${1:-1000}
[[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "ppc-instructions.sh: N must be a positive integer, not '$n'" >&2; exit 2; }

bash scripts/install-deps.sh cross ppc
cmake --preset ppc >/dev/null
cmake --build --preset ppc --target count_instructions_ppc >/dev/null
bash bench/ppc_instructions_per_call.sh build/ppc/tests/count_instructions_ppc "$n"
