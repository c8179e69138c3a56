#!/usr/bin/env bash
# Proves an upper bound, in ulps, on the error of __exp__D for one tail class and one
# rounding mode.
#
#   proof/prove.sh [--check] [--verbose] [--rounding MODE] [--source-dir DIR]
#                  [--emitter PROGRAM] [--model-out DIR] [--worst-inputs PROGRAM TABLE] [--coarse]
#                  [--bound FIGURE] [--checker PROGRAM | --no-model-check] TAIL_MAX
#   proof/prove.sh --approximation
#   proof/prove.sh [--rounding MODE] --reduction-bounds TAIL_MAX
#
# TAIL_MAX is the class |tail| <= TAIL_MAX, written as in src/exp_error_bounds.h (a hex
# float such as 0x1p-5, or 0).  MODE is nearest (the default), upward, downward or
# toward_zero.  The model of the evaluation is generated from the steps themselves: the
# emitter (proof/model/emit_model.cpp) instantiates src/exp_steps.h with a recording
# vocabulary and writes the Gappa model, the reduction's constants and the rational form
# from the record.  The proof then covers the reduced argument with pieces, proves the
# rounding errors of each piece with Gappa and combines them with the approximation error
# (Sollya) into ulps, splitting the worst piece until it is narrow.  It prints the bound,
# rounded up to 10^-6 ulp.  With --check it fails unless the class has an entry in
# src/exp_error_bounds.h at least as large in that mode's column; --bound FIGURE states
# the figure instead (the tests on edited copies use it with --coarse, whose bounds are a
# little larger than the table's).
# --approximation prints the approximation error of the rational form alone instead.
# --reduction-bounds prints the hypotheses the reduction gives the model instead, as
# "k_max R_HEAD_MAX RHO_MAX" (exact dyadic numbers m b e): proof.reduction_binary64 checks
# them against every run of k of the code.
#
# --source-dir reads the headers from DIR instead of src/ (the tests use it on edited
# copies); the emitter is then compiled from DIR with CXX (default c++), unless --emitter
# names one built from the same sources.  --model-out keeps the generated model in DIR.
# The model is then checked against the record by a program that shares no code with the
# emitter (proof/model/check_model.cpp: the roundings, the fused and the exact operations,
# the hypotheses), compiled from DIR in the same way unless --checker names one built from
# the same sources; --no-model-check leaves it out, for the test that the worst inputs
# alone stop an unsound model.
# --worst-inputs measures the error of the table's inputs of the class and mode with
# PROGRAM (proof/worst_inputs.cpp) and fails if it exceeds the bound just proved: a model
# that proves less than the code's error is unsound.  It fails as well, before proving,
# when PROGRAM fails or prints anything but one "ERROR X TAIL" line (a missing table, a
# class or mode with too few entries, an input that no longer has its stated error).  --coarse stops splitting pieces at
# 2^-6 instead of 2^-9: a quicker proof of a somewhat larger bound (the tests on edited
# copies use it where the verdict does not hang on the last digits).
# GAPPA and SOLLYA name the tools (default: found on PATH).  docs/proof.md explains the method.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"

reduction_bounds=0 checker="" model_check=1 given_bound="" check=0 verbose=0 approximation=0 tail_arg="" source_dir="$root/src" rounding=nearest emitter="" model_out="" worst_program="" worst_table="" fine=9
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --verbose) verbose=1 ;;
    --approximation) approximation=1; tail_arg=0 ;;
    --reduction-bounds) reduction_bounds=1 ;;
    --source-dir) source_dir="$2"; shift ;;
    --rounding) rounding="$2"; shift ;;
    --emitter) emitter="$2"; shift ;;
    --model-out) model_out="$2"; shift ;;
    --worst-inputs) [ $# -ge 3 ] || { echo "prove.sh: --worst-inputs needs a PROGRAM and a TABLE" >&2; exit 2; }
                    worst_program="$2" worst_table="$3"; shift 2 ;;
    --coarse) fine=6 ;;
    --checker) checker="$2"; shift ;;
    --no-model-check) model_check=0 ;;
    --bound) [[ "${2:-}" =~ ^[0-9]+\.[0-9]+$ ]] || { echo "prove.sh: --bound needs a figure such as 0.962, not '${2:-}'" >&2; exit 2; }
             given_bound="$2"; shift ;;
    -*) echo "prove.sh: unknown option $1" >&2; exit 2 ;;
    *) tail_arg="$1" ;;
  esac
  shift
done
[ -n "$tail_arg" ] || { echo "usage: prove.sh [--check] [--verbose] [--rounding MODE] [--source-dir DIR] TAIL_MAX" >&2; exit 2; }
# Gappa's name of the mode, and the column of the mode in src/exp_error_bounds.h.
case "$rounding" in
  nearest) gappa_rounding=ne column=1 directed=0 ;;
  upward) gappa_rounding=up column=2 directed=1 ;;
  downward) gappa_rounding=dn column=3 directed=1 ;;
  toward_zero) gappa_rounding=zr column=4 directed=1 ;;
  *) echo "prove.sh: unknown rounding mode $rounding (nearest, upward, downward, toward_zero)" >&2; exit 2 ;;
esac
bounds_h="$source_dir/exp_error_bounds.h"
# The directed bounds exceed the errors found by far more than the last three halvings of
# the worst piece gain (about 0.001 ulp): their pieces stop at 2^-6, which saves a third of
# the Gappa runs.
[ "$directed" -eq 1 ] && fine=6

fail() { echo "prove.sh: $*" >&2; exit 1; }

gappa="${GAPPA:-$(command -v gappa || true)}"
sollya="${SOLLYA:-$(command -v sollya || true)}"
[ -n "$gappa" ] && [ -x "$gappa" ] || fail "gappa not found (install the Debian package gappa: scripts/install-deps.sh)"
[ -n "$sollya" ] && [ -x "$sollya" ] || fail "sollya not found (install the Debian package sollya: scripts/install-deps.sh)"

# Gappa's search visits its objects in an order that depends on where they lie in memory,
# so two runs can prove slightly different enclosures (both sound).  With address
# randomisation off for Gappa, where the system allows it, every run proves the same.
gappa_run=("$gappa")
if command -v setarch > /dev/null && setarch "$(uname -m)" -R true 2> /dev/null; then
  gappa_run=(setarch "$(uname -m)" -R "$gappa")
fi

work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# A hex float or decimal integer 0 as an exact dyadic m b e (Gappa and Sollya both read it).
to_dyadic() {
  local v="$1" sign="" mant frac exp
  case "$v" in -*) sign="-"; v="${v#-}" ;; esac
  if [[ "$v" =~ ^0+(\.0*)?$ ]]; then echo 0; return; fi
  [[ "$v" =~ ^0[xX]([0-9a-fA-F]+)(\.([0-9a-fA-F]*))?[pP]([-+]?[0-9]+)$ ]] || fail "not a hex float: $1"
  mant="${BASH_REMATCH[1]}" frac="${BASH_REMATCH[3]}" exp="${BASH_REMATCH[4]}"
  echo "${sign}$((16#${mant}${frac}))b$((exp - 4 * ${#frac}))"
}

# --- The model, generated from the steps ------------------------------------------------
# emit_model instantiates the steps of $source_dir/exp_steps.h with a recording
# vocabulary and writes the Gappa model, the reduction's constants and the rational form
# from that record (proof/model/emit_model.cpp).  --emitter names one already built from
# the same sources; otherwise it is compiled here from $source_dir.
# The two programs build side by side.
build_from_sources() {
  local name="$1" what="$2"
  "$cxx" -std=c++20 -O0 -I"$source_dir" -I"$here/model" "$here/model/$name.cpp" -o "$work/$name" 2> "$work/$name.err" ||
    { echo "the $what does not build against $source_dir: $(head -c 2000 "$work/$name.err")" > "$work/$name.failed"; }
}
if [ -z "$emitter" ] || { [ "$model_check" -eq 1 ] && [ -z "$checker" ]; }; then
  cxx="${CXX:-$(command -v c++ || command -v g++ || true)}"
  [ -n "$cxx" ] || fail "no C++ compiler to build the model emitter and its checker (set CXX)"
  pids=()
  [ -n "$emitter" ] || { build_from_sources emit_model "model emitter" & pids+=($!); emitter="$work/emit_model"; }
  if [ "$model_check" -eq 1 ] && [ -z "$checker" ]; then
    build_from_sources check_model "model checker" & pids+=($!)
    checker="$work/check_model"
  fi
  wait "${pids[@]}"
  for failed in "$work/emit_model.failed" "$work/check_model.failed"; do
    [ ! -f "$failed" ] || fail "$(cat "$failed")"
  done
fi
mkdir -p "$work/model"
"$emitter" "$work/model" 2> "$work/emit.err" || fail "$(cat "$work/emit.err")"
if [ "$model_check" -eq 1 ]; then
  "$checker" "$work/model" > "$work/check.out" 2> "$work/check.err" || fail "$(cat "$work/check.err" "$work/check.out")"
fi
model="$work/model/evaluation.g"
together=$(cat "$work/model/together")
if [ -n "$model_out" ]; then mkdir -p "$model_out" && cp "$work/model/"* "$model_out/"; fi

# --- The class and its stated figure ----------------------------------------------------
tail_max="$(to_dyadic "$tail_arg")"
stated=""
while IFS= read -r line; do
  if [[ "$line" =~ \{([^}]*)\} ]]; then
    IFS=',' read -r -a fields <<<"${BASH_REMATCH[1]//[[:space:]]/}"
    if [ "${#fields[@]}" -eq 5 ] && [[ "${fields[0]}" =~ ^[-+0-9a-fA-FxXpP.]+$ ]] &&
       [ "$(to_dyadic "${fields[0]}")" = "$tail_max" ]; then stated="${fields[$column]}"; fi
  fi
done < "$bounds_h"
stated_where="src/exp_error_bounds.h"
if [ -n "$given_bound" ]; then stated="$given_bound" stated_where="--bound"; fi
if [ "$check" -eq 1 ] && [ -z "$stated" ]; then
  fail "src/exp_error_bounds.h has no entry {tail_max, nearest, upward, downward, toward_zero} for tail_max = $tail_arg"
fi

# --- The worst inputs of the class, measured before the proof ---------------------------
# The program's status and the form of its line are both checked: a program that fails or
# prints nothing, a table it cannot read, and a class or mode with too few entries (the
# program's own check) fail here, before any proving.
if [ -n "$worst_program" ]; then
  [ -r "$worst_table" ] && [ ! -d "$worst_table" ] || fail "the worst-input table $worst_table is not a readable file"
  status=0
  measured=$("$worst_program" error "$worst_table" "$tail_arg" "$rounding" 2> "$work/worst.err") || status=$?
  [ "$status" -eq 0 ] ||
    fail "$worst_program could not measure the worst inputs of $worst_table (exit status $status): $(head -c 300 "$work/worst.err" | tr '\n' ' ' | sed 's/ *$//')"
  hex='-?0x[0-9a-f]+(\.[0-9a-f]*)?p[-+][0-9]+'
  [[ "$measured" =~ ^([0-9]+\.[0-9]{6})\ ($hex)\ ($hex)$ ]] ||
    fail "the worst-input program printed '$(head -c 200 <<<"$measured" | tr '\n' ' ')', not 'ERROR X TAIL'"
  read -r found_error found_x found_tail <<<"$measured"
fi

# --- Reduction bounds --------------------------------------------------------------------
{
  cat "$work/model/constants.sollya"
  echo "tail_max = $tail_max;"
  echo "directed = $directed;"
} > "$work/constants.sollya"

run_sollya() { cat "$@" | "$sollya" --warnonstderr 2> "$work/sollya.err"; }
if [ "$approximation" -eq 1 ]; then
  run_sollya "$work/constants.sollya" "$work/model/form.sollya" "$here/approximation.sollya" > "$work/approximation.out" ||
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
if [ "$reduction_bounds" -eq 1 ]; then
  echo "$k_max $r_head_max $rho_max"
  exit 0
fi

sed_args=(-e "s/@rounding@/$gappa_rounding/g" -e "s/@r_head_max@/$r_head_max/g" -e "s/@k_max@/$k_max/g" -e "s/@tail_max@/$tail_max/g")
sed "${sed_args[@]}" "$model" > "$work/model.g"

# --- Pieces -------------------------------------------------------------------------------
# Piece ends are integers in units of 2^-grid.  The pieces start 2^-coarse wide, cover
# [-rho_max, rho_max] and split at 0; the worst piece is halved until it is 2^-fine wide.
grid=12 coarse=3
a_grid=$(run_sollya <(echo "prec = 300!; print(ceil($rho_max * 2^$grid)); quit;"))
[[ "$a_grid" =~ ^[0-9]+$ ]] || fail "could not place the pieces: $a_grid"

# The bound (micro-ulps) of the piece [lo, hi] * 2^-grid, with its terms.
piece_bound() {
  local lo=$1 hi=$2 out
  sed -e "s/@rho_lo@/${lo}b-$grid/" -e "s/@rho_hi@/${hi}b-$grid/" "$work/model.g" > "$work/piece.g"
  "${gappa_run[@]}" "$work/piece.g" > "$work/gappa.out" 2>&1 || fail "gappa failed on [$lo, $hi]*2^-$grid: $(cat "$work/gappa.out")"
  # Gappa only warns where a rewriting hint is not an identity, and then uses it: any
  # warning but the nonzero denominators the model proves to lie in [1, 3] fails.
  if grep '^Warning' "$work/gappa.out" | grep -qv 'has been assumed to be nonzero when checking a rewriting rule'; then
    fail "gappa on [$lo, $hi]*2^-$grid: $(grep '^Warning' "$work/gappa.out" | grep -v 'assumed to be nonzero' | head -n 1)"
  fi
  # Gappa's names of the enclosures and the names combine.sollya gives them: an _iv name
  # takes the interval, any other the largest magnitude in it.  The bound of the last two
  # roundings together needs e = r_head - d.
  local names="evaluation|e - (rho + W);rounding_r|rho - r;rounding_rl|r_low - R_LOW;r_head_iv|r_head;e_iv|e"
  [ "$together" -eq 1 ] && names="$names;evaluation_d|r_head - d - (rho + W);d_iv|d;s_iv|r_head - d"
  {
    cat "$work/constants.sollya"
    echo "rho_lo = ${lo}b-$grid; rho_hi = ${hi}b-$grid;"
    echo "reduction_k = $reduction_k; r_head_grid = $r_head_grid; together = $together;"
    # "  expr in [lo {..}, hi {..}]" as a Sollya interval, in one pass over Gappa's output.
    awk -v names="$names" '
      BEGIN { n = split(names, pairs, ";"); for (i = 1; i <= n; i++) { split(pairs[i], p, "|"); want["  " p[2] " in ["] = p[1] } }
      {
        for (key in want) if (index($0, key) == 1) {
          iv = substr($0, length(key) + 1); sub(/\]$/, "", iv); gsub(/ \{[^}]*\}/, "", iv)
          split(iv, ends, ", "); name = want[key]
          if (name ~ /_iv$/) printf "%s = [%s; %s];\n", name, ends[1], ends[2]
          else printf "%s = max(abs(%s), abs(%s));\n", name, ends[1], ends[2]
          found[name] = 1
        }
      }
      END { for (key in want) if (!(want[key] in found)) { print "missing " key > "/dev/stderr"; exit 1 } }
    ' "$work/gappa.out" 2> "$work/enclosures.err" ||
      fail "gappa proved no enclosure of $(sed 's/^missing  //; s/ in \[$//' "$work/enclosures.err" | head -c 200) on [$lo, $hi]*2^-$grid: $(cat "$work/gappa.out")"
  } > "$work/piece.sollya"
  out=$(run_sollya "$work/piece.sollya" "$work/model/form.sollya" "$here/combine.sollya") || fail "combine.sollya failed: $(cat "$work/sollya.err")"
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
# (sed reads all of sort's output: a reader that stops early would make sort fail on a broken
# pipe, which pipefail turns into a failure that depends on timing.)
worst_piece() { awk '{ sub(/^bound=/, "", $3); print $3, $1, $2 }' "$work/pieces" | sort -n -r | sed -n 1p; }
# A decimal figure of ulps as whole micro-ulps (six decimals, the rest cut), for the
# shell's integer comparisons.
to_micro() { awk -v s="$1" 'BEGIN { split(s, p, "."); f = p[2] "000000"; printf "%d", p[1] * 1000000 + substr(f, 1, 6) }'; }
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
if (( micro >= 999999999999999 )); then
  bound="above 10^9"
  echo "tail_max $tail_arg, rounding $rounding: the bound proved is above 10^9 ulp" \
       "($(wc -l < "$work/pieces") pieces; the worst is rho in [$lo, $hi] * 2^-$grid)"
else
  bound=$(printf '%d.%06d' $((micro / 1000000)) $((micro % 1000000)))
  echo "tail_max $tail_arg, rounding $rounding: proved error <= $bound ulp for results in the normal range" \
       "($(wc -l < "$work/pieces") pieces; the worst is rho in [$lo, $hi] * 2^-$grid)"
fi
if [ "$check" -eq 1 ]; then
  stated_micro=$(to_micro "$stated")
  (( micro <= stated_micro )) || fail "proved bound $bound ulp exceeds the stated $stated ulp ($rounding) in $stated_where"
  echo "stated $stated ulp in $stated_where: holds"
fi
if [ -n "$worst_program" ]; then
  found_micro=$(to_micro "$found_error")
  (( found_micro <= micro )) ||
    fail "unsound model: x = $found_x, tail = $found_tail has error $found_error ulp, above the proved $bound ulp"
  echo "worst input of $(basename "$worst_table"): $found_error ulp at x = $found_x, tail = $found_tail: within the proved bound"
fi
