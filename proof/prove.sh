#!/usr/bin/env bash
# Proves an upper bound, in ulps, on the error of __exp__D for one tail class.
#
#   proof/prove.sh [--check] [--verbose] [--source-dir DIR] TAIL_MAX
#   proof/prove.sh --approximation
#
# TAIL_MAX is the class |tail| <= TAIL_MAX, written as in src/exp_error_bounds.h (a hex
# float such as 0x1p-5, or 0).  The proof reads the constants from src/exp_constants.h and
# checks that the Gappa model still matches the steps in src/exp_steps.h; then it covers
# the reduced argument with pieces, proves the rounding errors of each piece with Gappa
# and combines them with the approximation error (Sollya) into ulps, splitting the worst
# piece until it is narrow.  It prints the bound, rounded up to 10^-6 ulp.  With --check it
# fails unless the class has an entry in src/exp_error_bounds.h at least as large.
# --approximation prints the approximation error of the rational form alone instead.
#
# --source-dir reads the three headers from DIR instead of src/ (the tests use it on
# deliberately broken copies).  GAPPA and SOLLYA name the tools (default: found on PATH).
# docs/proof.md explains the method.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
model="$here/exp_evaluation.g"

check=0 verbose=0 approximation=0 tail_arg="" source_dir="$root/src"
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --verbose) verbose=1 ;;
    --approximation) approximation=1; tail_arg=0 ;;
    --source-dir) source_dir="$2"; shift ;;
    -*) echo "prove.sh: unknown option $1" >&2; exit 2 ;;
    *) tail_arg="$1" ;;
  esac
  shift
done
[ -n "$tail_arg" ] || { echo "usage: prove.sh [--check] [--verbose] [--source-dir DIR] TAIL_MAX" >&2; exit 2; }
constants_h="$source_dir/exp_constants.h"
steps_h="$source_dir/exp_steps.h"
bounds_h="$source_dir/exp_error_bounds.h"

fail() { echo "prove.sh: $*" >&2; exit 1; }

gappa="${GAPPA:-$(command -v gappa || true)}"
sollya="${SOLLYA:-$(command -v sollya || true)}"
[ -n "$gappa" ] && [ -x "$gappa" ] || fail "gappa not found (install the Debian package gappa: scripts/install-deps.sh)"
[ -n "$sollya" ] && [ -x "$sollya" ] || fail "sollya not found (install the Debian package sollya: scripts/install-deps.sh)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A hex float or decimal integer 0 as an exact dyadic m b e (Gappa and Sollya both read it).
to_dyadic() {
  local v="$1" sign="" mant frac exp
  case "$v" in -*) sign="-"; v="${v#-}" ;; esac
  if [[ "$v" =~ ^0+(\.0*)?$ ]]; then echo 0; return; fi
  [[ "$v" =~ ^0[xX]([0-9a-fA-F]+)(\.([0-9a-fA-F]*))?[pP]([-+]?[0-9]+)$ ]] || fail "not a hex float: $1"
  mant="${BASH_REMATCH[1]}" frac="${BASH_REMATCH[3]}" exp="${BASH_REMATCH[4]}"
  echo "${sign}$((16#${mant}${frac}))b$((exp - 4 * ${#frac}))"
}

# --- The constants, from their bit patterns --------------------------------------------
declare -A bits=()
while IFS= read -r line; do
  if [[ "$line" =~ inline\ constexpr\ double\ ([a-z0-9_]+)\ =\ from_bits\((0x[0-9A-Fa-f]{16})\) ]]; then
    bits["${BASH_REMATCH[1]}"]="${BASH_REMATCH[2]}"
  fi
done < "$constants_h"

# The hex float of a normal binary64 bit pattern, for Gappa.
hexfloat() {
  local v=$((16#${1#0x})) sign="" e m
  (( (v >> 63) & 1 )) && sign="-"
  e=$(( (v >> 52) & 0x7FF )) m=$(( v & 0xFFFFFFFFFFFFF ))
  (( e != 0 && e != 0x7FF )) || fail "constant $1 is not a normal number"
  printf '%s0x1.%013xp%d' "$sign" "$m" $((e - 1023))
}

used_constants=(exp_overflow_limit exp_underflow_limit log2e ln2_head ln2_tail
                exp_coef1 exp_coef2 exp_coef3 exp_coef4 exp_coef5)
for name in "${used_constants[@]}"; do
  [ -n "${bits[$name]:-}" ] || fail "constant $name not found as a bit pattern in src/exp_constants.h"
done
# The exactness of k*ln2_head needs its 21 low significand bits zero (lemma: exact reduction).
(( (16#${bits[ln2_head]#0x} & 0x1FFFFF) == 0 )) || fail "ln2_head has more than 32 significant bits"

# --- Correspondence of the model with the steps -----------------------------------------
# The steps' bodies, in source order: exp_reduce (k and r), exp_rational (q),
# exp_quotient (w) and exp_reconstruct (y and the scaling), each from the first line
# outside a // comment that names it and does not end in ';' to the matching closing
# brace, comments removed.
awk '
  { sub(/\/\/.*/, "") }
  !inside && /(exp_reduce|exp_rational|exp_quotient|exp_reconstruct)[[:space:]]*\(/ && !/;[[:space:]]*$/ { inside = 1; depth = 0; opened = 0 }
  inside {
    print
    n = gsub(/\{/, "{"); depth += n; opened += n
    depth -= gsub(/\}/, "}")
    if (opened && depth == 0) inside = 0
  }' "$steps_h" > "$work/steps_body"
[ "$(grep -cE '(exp_reduce|exp_rational|exp_quotient|exp_reconstruct)[[:space:]]*\(' "$work/steps_body")" -eq 4 ] ||
  fail "could not find the definitions of exp_reduce, exp_rational, exp_quotient and exp_reconstruct in src/exp_steps.h"

# Every constant the steps use must be one the proof reads.
for name in "${!bits[@]}"; do
  if grep -Eq "(^|[^A-Za-z0-9_])${name}([^A-Za-z0-9_]|$)" "$work/steps_body"; then
    printf '%s\n' "${used_constants[@]}" | grep -qx "$name" ||
      fail "src/exp_steps.h uses the constant $name, which the proof does not model"
  fi
done

# Fused operations: calls of the vocabulary's fused and fused_sub (any qualification, e.g. L::fused).
steps_fused=$(sed -E 's/[A-Za-z0-9_]+fused/_/g' "$work/steps_body" | { grep -oE 'fused(_sub)?[[:space:]]*\(' || true; } | wc -l)
table="$(grep '^#: ' "$model" | sed 's/^#: //')"
model_fused=$(printf '%s\n' "$table" | awk -F'|' '$3 ~ /fused/' | wc -l)
[ "$steps_fused" -eq "$model_fused" ] ||
  fail "src/exp_steps.h has $steps_fused fused operations, the model in proof/exp_evaluation.g $model_fused: update the model"

# The quantities are assigned in the order of the table.
last=0
while read -r name; do
  [ -n "$name" ] || continue
  at=$( (grep -nE "(^|[^A-Za-z0-9_.>])${name}(\[[^]]*\])?[[:space:]]*=([^=]|$)" "$work/steps_body" || true) | head -1 | cut -d: -f1)
  [ -n "$at" ] || fail "src/exp_steps.h no longer assigns $name: update the model"
  [ "$at" -gt "$last" ] || fail "src/exp_steps.h assigns $name out of the model's order: update the model"
  last=$at
done < <(printf '%s\n' "$table" | awk -F'|' '{ gsub(/ /, "", $1); print $1 }')

# Every model name of the table is defined in the model with one rounding.
while read -r name; do
  grep -Eq "^${name} = rnd\(" "$model" || fail "proof/exp_evaluation.g does not define $name with one rounding"
done < <(printf '%s\n' "$table" | awk -F'|' '$4 !~ /lemma/ { gsub(/ /, "", $4); print $4 }')

# --- The class and its stated figure ----------------------------------------------------
tail_max="$(to_dyadic "$tail_arg")"
stated=""
while IFS= read -r line; do
  if [[ "$line" =~ \{[[:space:]]*([-+0-9a-fA-FxXpP.]+)[[:space:]]*,[[:space:]]*([0-9]+(\.[0-9]+)?)[[:space:]]*\} ]]; then
    if [ "$(to_dyadic "${BASH_REMATCH[1]}")" = "$tail_max" ]; then stated="${BASH_REMATCH[2]}"; fi
  fi
done < "$bounds_h"
if [ "$check" -eq 1 ] && [ -z "$stated" ]; then
  fail "src/exp_error_bounds.h has no entry for tail_max = $tail_arg"
fi

# --- Reduction bounds --------------------------------------------------------------------
{
  for name in "${used_constants[@]}"; do echo "$name = ${bits[$name]};"; done
  echo "tail_max = $tail_max;"
} > "$work/constants.sollya"

run_sollya() { cat "$@" | "$sollya" --warnonstderr 2> "$work/sollya.err"; }
if [ "$approximation" -eq 1 ]; then
  run_sollya "$work/constants.sollya" "$here/approximation.sollya" > "$work/approximation.out" ||
    fail "approximation.sollya failed: $(cat "$work/sollya.err")"
  awk '$1 == "margin" { printf "|r| <= ln2/2 + %s: relative error of the rational form <= 2^%.2f\n", $2, $4 / 100 }' \
    "$work/approximation.out"
  exit 0
fi
run_sollya "$work/constants.sollya" "$here/reduction.sollya" > "$work/reduction.out" ||
  fail "reduction.sollya failed: $(cat "$work/sollya.err")"
value() { sed -n "s/^$1 = \(.*\)$/\1/p" "$2"; }
k_max="$(value k_max "$work/reduction.out")"
r_head_max="$(value r_head_max "$work/reduction.out")"
rho_max="$(value rho_max "$work/reduction.out")"
reduction_k="$(value reduction_k "$work/reduction.out")"
r_head_grid="$(value r_head_grid "$work/reduction.out")"
[ -n "$k_max" ] && [ -n "$r_head_max" ] && [ -n "$rho_max" ] && [ -n "$reduction_k" ] && [ -n "$r_head_grid" ] ||
  fail "reduction.sollya printed no bounds: $(cat "$work/reduction.out" "$work/sollya.err")"

sed_args=()
for name in "${used_constants[@]}"; do sed_args+=(-e "s/@${name}@/$(hexfloat "${bits[$name]}")/g"); done
sed_args+=(-e "s/@r_head_max@/$r_head_max/g" -e "s/@k_max@/$k_max/g" -e "s/@tail_max@/$tail_max/g")
sed "${sed_args[@]}" "$model" > "$work/model.g"

# --- Pieces -------------------------------------------------------------------------------
# Piece ends are integers in units of 2^-grid.  The pieces start 2^-coarse wide, cover
# [-rho_max, rho_max] and split at 0; the worst piece is halved until it is 2^-fine wide.
grid=12 coarse=3 fine=9
a_grid=$(run_sollya <(echo "prec = 300!; print(ceil($rho_max * 2^$grid)); quit;"))
[[ "$a_grid" =~ ^[0-9]+$ ]] || fail "could not place the pieces: $a_grid"

# The bound (micro-ulps) of the piece [lo, hi] * 2^-grid, with its terms.
piece_bound() {
  local lo=$1 hi=$2 out
  sed -e "s/@rho_lo@/${lo}b-$grid/" -e "s/@rho_hi@/${hi}b-$grid/" "$work/model.g" > "$work/piece.g"
  "$gappa" "$work/piece.g" > "$work/gappa.out" 2>&1 || fail "gappa failed on [$lo, $hi]*2^-$grid: $(cat "$work/gappa.out")"
  # "  expr in [lo {..}, hi {..}]" as a Sollya interval.
  enclosure() {
    local ends
    ends=$(awk -v name="  $1 in [" 'index($0, name) == 1' "$work/gappa.out" |
           sed -e 's/^.* in \[//' -e 's/\]$//' -e 's/ {[^}]*}//g')
    [ -n "$ends" ] || fail "gappa proved no enclosure of $1 on [$lo, $hi]*2^-$grid: $(cat "$work/gappa.out")"
    echo "[${ends%%, *}; ${ends##*, }]"
  }
  # Gappa's names of the enclosures and the names combine.sollya gives them.
  {
    cat "$work/constants.sollya"
    echo "rho_lo = ${lo}b-$grid; rho_hi = ${hi}b-$grid;"
    echo "reduction_k = $reduction_k; r_head_grid = $r_head_grid;"
  } > "$work/piece.sollya"
  local gappa_name sollya_name iv
  while IFS='|' read -r sollya_name gappa_name; do
    iv=$(enclosure "$gappa_name")
    case "$sollya_name" in
      *_iv) echo "$sollya_name = $iv;" ;;
      *) echo "$sollya_name = max(abs(inf($iv)), abs(sup($iv)));" ;;
    esac
  done >> "$work/piece.sollya" <<'EOF_NAMES'
evaluation|e - (rho + W)
evaluation_d|r_head - d - (rho + W)
rounding_r|rho - r
rounding_rl|r_low - (k * ln2_tail - tail)
r_head_iv|r_head
d_iv|d
s_iv|r_head - d
e_iv|e
EOF_NAMES
  out=$(run_sollya "$work/piece.sollya" "$here/combine.sollya") || fail "combine.sollya failed: $(cat "$work/sollya.err")"
  grep -q '^bound = [0-9]*$' <<<"$out" || fail "no bound on [$lo, $hi]*2^-$grid: $out $(cat "$work/sollya.err")"
  echo "$lo $hi $(sed -n 's/^\([a-z_0-9]*\) = \(.*\)$/\1=\2/p' <<<"$out" | tr '\n' ' ')"
}

: > "$work/pieces"
step=$((1 << (grid - coarse)))
for ((lo = -a_grid; lo < a_grid; )); do
  hi=$(( (lo < 0 ? -((-lo - 1) / step) : lo / step + 1) * step ))  # next multiple of step
  (( hi > a_grid )) && hi=$a_grid
  piece_bound $lo $hi >> "$work/pieces"
  lo=$hi
done

min_width=$((1 << (grid - fine)))
worst_piece() { awk '{ sub(/^bound=/, "", $3); print $3, $1, $2 }' "$work/pieces" | sort -n -r | head -1; }
while :; do
  read -r _ lo hi <<<"$(worst_piece)"
  (( hi - lo > min_width )) || break
  mid=$(( (lo + hi) / 2 ))
  grep -v "^$lo $hi " "$work/pieces" > "$work/pieces.new" || true
  piece_bound $lo $mid >> "$work/pieces.new"
  piece_bound $mid $hi >> "$work/pieces.new"
  mv "$work/pieces.new" "$work/pieces"
done

# --- Result -------------------------------------------------------------------------------
if [ "$verbose" -eq 1 ]; then
  echo "pieces of rho in units of 2^-$grid, bound and terms in micro-ulps:"
  sort -n -k1 "$work/pieces"
fi
read -r micro lo hi <<<"$(worst_piece)"
bound=$(printf '%d.%06d' $((micro / 1000000)) $((micro % 1000000)))
echo "tail_max $tail_arg: proved error <= $bound ulp for results in the normal range" \
     "($(wc -l < "$work/pieces") pieces; the worst is rho in [$lo, $hi] * 2^-$grid)"
if [ "$check" -eq 1 ]; then
  stated_micro=$(awk -v s="$stated" 'BEGIN { split(s, p, "."); f = p[2] "000000"; printf "%d", p[1] * 1000000 + substr(f, 1, 6) }')
  (( micro <= stated_micro )) || fail "proved bound $bound ulp exceeds the stated $stated ulp in src/exp_error_bounds.h"
  echo "stated $stated ulp in src/exp_error_bounds.h: holds"
fi
