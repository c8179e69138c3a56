# Rounding errors of the evaluation of e^r in __exp__D, for one piece of the reduced argument.
#
# Gappa proves an enclosure of  e - (rho + W)  where
#   rho = r_head - r_low  is the reduced argument before its rounding to r,
#   W   = r*Q/(2 - Q)     is the rational correction evaluated exactly at the double r,
#   e   = r_head - (r_low - w)  as computed (y = e + 1 is the next and last rounding),
# and also bounds the rounding errors of r and of r_low.  prove.sh fills in the @...@
# fields: the constants from src/exp_constants.h (as hex floats) and the piece of rho.
# Everything outside this file (the reduction lemmas, the approximation error of the
# rational form, the last addition, the scaling) is in reduction.sollya, combine.sollya
# and the exhaustive lemma test; docs/proof.md puts the pieces together.
#
# Correspondence with src/exp_steps.h.  Each row below is one operation of the steps, in
# their order; the last column names the definition here that stands for it, or the lemma
# that covers it.  To check the model by hand, read the steps and this table side by side:
# every row is one IEEE operation, rounded once (rnd), with the same operands in the same
# order; "fused" rows are one rounding of the exact a*b + c.  prove.sh checks mechanically
# that the quantities in the first column are assigned in src/exp_steps.h in this order,
# that the steps contain as many fused operations as the rows marked fused, and that every
# model name in the last column is defined below with one rnd.
#
#: half    | copysign(1/2, x)               | -     | lemma: rounding to nearest
#: t       | fused(x, log2e, half)          | fused | lemma: rounding to nearest
#: k       | t truncated toward zero        | -     | lemma: rounding to nearest
#: r_head  | x - k*ln2_head (two roundings) | -     | lemma: exact reduction
#: r_low   | fused(k, ln2_tail, -tail)      | fused | r_low
#: r       | r_head - r_low                 | -     | r
#: s       | r*r                            | -     | s
#: poly    | fused(s, exp_coef5, exp_coef4) | fused | p4
#:         | fused(p4, s, exp_coef3)        | fused | p3
#:         | fused(p3, s, exp_coef2)        | fused | p2
#:         | fused(p2, s, exp_coef1)        | fused | poly
#: poly_s  | poly*s                         | -     | poly_s
#: q       | r - poly_s                     | -     | q
#: w       | r*q                            | -     | rq
#:         | 2 - q                          | -     | den
#:         | rq/den                         | -     | w
#: y       | r_low - w                      | -     | d
#:         | r_head - d                     | -     | e
#:         | e + 1                          | -     | lemma: last addition
#
# The result is scalb(y, k): exact for a result in the normal range.
#
# r_head = x - k*ln2_head is exact (lemma), so it enters as the real rho + r_low; rho
# ranges over the piece, |r_head| is bounded by the reduction (lemma: rounding to
# nearest), and r_low is the rounded fused k*ln2_tail - tail with |k| <= k_max and
# |tail| <= tail_max.  Gappa intersects what the two sides of r_head = rho + r_low say
# about r_low, which ties r_low to the piece (at the ends of the range, rho near -A
# forces r_low near +tail_max).

@rnd = float<ieee_64, ne>;

ln2_tail = @ln2_tail@;
exp_coef1 = @exp_coef1@;
exp_coef2 = @exp_coef2@;
exp_coef3 = @exp_coef3@;
exp_coef4 = @exp_coef4@;
exp_coef5 = @exp_coef5@;

# The computed quantities, one rounding each.
r_low = rnd(k * ln2_tail - tail);
r_head = rho + r_low;
r = rnd(rho);
s = rnd(r * r);
p4 = rnd(s * exp_coef5 + exp_coef4);
p3 = rnd(p4 * s + exp_coef3);
p2 = rnd(p3 * s + exp_coef2);
poly = rnd(p2 * s + exp_coef1);
poly_s = rnd(poly * s);
q = rnd(r - poly_s);
rq = rnd(r * q);
den = rnd(2 - q);
w = rnd(rq / den);
d = rnd(r_low - w);
e = rnd(r_head - d);

# The same expressions without rounding, at the double r: 1 + r + W is the rational form
# whose relative error against e^r combine.sollya bounds.
S = r * r;
P4 = S * exp_coef5 + exp_coef4;
P3 = P4 * S + exp_coef3;
P2 = P3 * S + exp_coef2;
P = P2 * S + exp_coef1;
PS = P * S;
Q = r - PS;
W = r * Q / (2 - Q);

{ rho in [@rho_lo@, @rho_hi@]
  /\ r_head in [-@r_head_max@, @r_head_max@]
  /\ k in [-@k_max@, @k_max@]
  /\ tail in [-@tail_max@, @tail_max@]
  ->
  e - (rho + W) in ?
  /\ (r_head - d) - (rho + W) in ?
  /\ rho - r in ?
  /\ r_low - (k * ln2_tail - tail) in ?
  /\ r_head in ? /\ d in ? /\ r_head - d in ? /\ e in ?
  # Gappa does not check the nonzero denominators that the rewritings below assume: they
  # are proved here, and gappa fails if they cannot be.
  /\ 2 - Q in [1, 3] /\ 2 - q in [1, 3] /\ den in [1, 3] }

# The error of e is its own rounding, the rounding of d and the error of w.
e - (rho + W) -> (e - (r_head - d)) + ((r_low - w) - d) + (w - W)   { 2 - Q <> 0 };
(r_head - d) - (rho + W) -> ((r_low - w) - d) + (w - W)   { 2 - Q <> 0 };
# The error of q reaches w through both r*q and 2 - q; taken together its weight is
# 2r/((2 - q)(2 - Q)), smaller than the sum of the two separate weights.
w - W -> (w - r * q / (2 - q)) + 2 * r * (q - Q) / ((2 - q) * (2 - Q))   { 2 - q <> 0, 2 - Q <> 0 };
w - r * q / (2 - q) -> (w - rq / den) + (rq - r * q) / den - (r * q) * (den - (2 - q)) / (den * (2 - q))
  { den <> 0, 2 - q <> 0 };
