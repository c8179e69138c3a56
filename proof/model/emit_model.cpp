// Emits the proof's model of the steps from their record (steps_record.h).
//
//   emit_model OUT_DIR
//
// writes, into OUT_DIR:
//   evaluation.g   the Gappa model: every operation from r_low to e, one rnd each (fused
//                  operations one rnd of the exact a*b + c), with the hints and goals that
//                  prove.sh reads; @rounding@, @rho_lo@, @rho_hi@, @r_head_max@, @k_max@
//                  and @tail_max@ are left for prove.sh;
//   constants.sollya  the constants the reduction uses, taken from the operations that use
//                  them (log2e, ln2_head, ln2_tail), and the range limits;
//   form.sollya    form_num and form_den: 1 + r + W(r) as one quotient of polynomials in x,
//                  W being w evaluated exactly at r;
//   together       "1" when e = r_head - d, which the bound of the last two roundings needs;
//   record.txt     the operations, one a line, for people and for the tests.
//
// The part the record cannot give is the reduction up to r_head and r_low, which the
// lemmas cover (docs/proof.md): the emitter checks that the record has exactly that form
//   t = fused(x, log2e, half_with_sign_of(x)), k = to_double(truncate(t)),
//   r_head = x - k*ln2_head, r_low = fused_sub(k, ln2_tail, tail),
// that x enters nothing else, that the result is scale(e + 1, truncate(t)), and that w
// depends on r alone.  Anything else fails with one line naming what differs.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "steps_record.h"

namespace {

using expd_model::Entry;
using expd_model::Op;

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "emit_model: %s\n", why.c_str());
    std::exit(1);
}

std::string hexfloat(std::uint64_t bits)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", std::bit_cast<double>(bits));
    return buf;
}
std::string bit_pattern(std::uint64_t bits)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(bits));
    return buf;
}

// The constants of exp_constants.h by name, to make the record readable.
std::string constant_name(std::uint64_t bits)
{
    using namespace expd_detail;
    const std::pair<const char*, double> known[] = {
        {"log2e", log2e},         {"ln2_head", ln2_head},   {"ln2_tail", ln2_tail},   {"exp_coef1", exp_coef1},
        {"exp_coef2", exp_coef2}, {"exp_coef3", exp_coef3}, {"exp_coef4", exp_coef4}, {"exp_coef5", exp_coef5},
    };
    for (const auto& [name, value] : known)
        if (to_bits(value) == bits)
            return name;
    return hexfloat(bits);
}

const char* op_name(Op op)
{
    switch (op) {
    case Op::input_x: return "x";
    case Op::input_tail: return "tail";
    case Op::constant: return "constant";
    case Op::half_with_sign_of: return "half_with_sign_of";
    case Op::fused: return "fused";
    case Op::fused_sub: return "fused_sub";
    case Op::mul: return "mul";
    case Op::sub: return "sub";
    case Op::add: return "add";
    case Op::div: return "div";
    case Op::truncate: return "truncate";
    case Op::to_double: return "to_double";
    case Op::scale: return "scale";
    }
    return "?";
}

bool is_rounded_arithmetic(Op op)
{
    return op == Op::fused || op == Op::fused_sub || op == Op::mul || op == Op::sub || op == Op::add || op == Op::div;
}

class Emitter {
public:
    explicit Emitter(const expd_model::StepsRecord& s) : s_(s), e_(s.entries) {}

    void run(const std::string& out)
    {
        match_reduction();
        match_last_steps();
        name_quantities();
        collect_evaluation(e_node_);
        check_w_depends_on_r_alone();
        write_record(out + "/record.txt");
        write_constants(out + "/constants.sollya");
        write_form(out + "/form.sollya");
        write_gappa(out + "/evaluation.g");
        std::ofstream(out + "/together") << (together_ ? "1\n" : "0\n");
    }

private:
    const Entry& at(int id) const { return e_.at(static_cast<std::size_t>(id)); }
    bool is(int id, Op op) const { return id >= 0 && at(id).op == op; }
    bool is_constant(int id, double v) const { return is(id, Op::constant) && at(id).bits == std::bit_cast<std::uint64_t>(v); }

    // The reduction the lemmas cover, found from r_head and r_low as exp_reduce hands them over.
    void match_reduction()
    {
        const Entry& rh = at(s_.r_head);
        if (rh.op != Op::sub || rh.a != s_.x || !is(rh.b, Op::mul))
            fail("r_head is not x - k*ln2_head (the exact-reduction lemma covers only that form)");
        const Entry& prod = at(rh.b);
        k_ = prod.a;
        if (!is(k_, Op::to_double) || !is(prod.b, Op::constant))
            fail("r_head is not x - k*ln2_head with k = to_double(truncate(t)) and a constant ln2_head");
        ln2_head_ = at(prod.b).bits;
        k_whole_ = at(k_).a;
        const int t = at(k_whole_).a;
        if (!is(k_whole_, Op::truncate) || !is(t, Op::fused))
            fail("k is not truncate(fused(x, log2e, half)) (the rounding-to-nearest lemma covers only that form)");
        const Entry& te = at(t);
        if (te.a != s_.x || !is(te.b, Op::constant) || !is(te.c, Op::half_with_sign_of) || at(te.c).a != s_.x)
            fail("t is not fused(x, log2e, half_with_sign_of(x))");
        log2e_ = at(te.b).bits;
        lemma_nodes_ = {s_.x, te.c, t, k_whole_, rh.b, prod.b, te.b};
        const Entry& rl = at(s_.r_low);
        if (rl.op != Op::fused_sub || rl.a != k_ || !is(rl.b, Op::constant) || rl.c != s_.tail)
            fail("r_low is not fused_sub(k, ln2_tail, tail), one rounding of k*ln2_tail - tail");
        ln2_tail_ = at(rl.b).bits;
        // k*ln2_head exact needs |k| < 2^11 and a head of at most 32 significant bits.
        if ((ln2_head_ & 0x1FFFFF) != 0)
            fail("ln2_head has more than 32 significant bits");
    }

    // result = scale(e + 1, truncate(t)): the last-addition lemmas cover y = RN(e + 1).
    void match_last_steps()
    {
        const Entry& res = at(s_.result);
        if (res.op != Op::scale || res.b != k_whole_)
            fail("the result is not scale(y, k) with the reduction's k");
        const Entry& y = at(res.a);
        if (y.op != Op::add || !(is_constant(y.b, 1.0) || is_constant(y.a, 1.0)))
            fail("y is not e + 1 (the last-addition lemmas cover only that form)");
        e_node_ = is_constant(y.b, 1.0) ? y.a : y.b;
        if (!is_rounded_arithmetic(at(e_node_).op))
            fail("e (y = e + 1) is not one rounded operation");
    }

    void name_quantities()
    {
        names_[s_.r_head] = "r_head";
        names_[s_.r_low] = "r_low";
        names_[s_.r] = "r";
        names_[s_.q] = "q";
        names_[s_.w] = "w";
        names_[e_node_] = "e";
        // e = r_head - d, d = r_low - w: the hints that follow e's error through d.
        const Entry& e = at(e_node_);
        if (e.op == Op::sub && e.a == s_.r_head && is_rounded_arithmetic(at(e.b).op) && !names_.count(e.b)) {
            names_[e.b] = "d";
            together_ = true;
        }
        // w = (r*q)/(2 - q): the hints that count the error of q once.
        const Entry& w = at(s_.w);
        if (w.op == Op::div && is(w.a, Op::mul) && at(w.a).a == s_.r && at(w.a).b == s_.q && is(w.b, Op::sub) &&
            is_constant(at(w.b).a, 2.0) && at(w.b).b == s_.q) {
            names_[w.a] = "rq";
            names_[w.b] = "den";
            quotient_hints_ = true;
        }
    }

    // The rounded operations e depends on, down to r_head, r_low, k, tail and constants.
    void collect_evaluation(int id)
    {
        if (id < 0 || evaluation_.count(id) || id == s_.r_head || id == s_.r_low || id == k_ || id == s_.tail)
            return;
        const Entry& en = at(id);
        if (en.op == Op::constant)
            return;
        if (lemma_nodes_.count(id))
            fail(std::string("the evaluation uses ") + (id == s_.x ? "x" : "a quantity of the reduction") +
                 " other than through r_head and r_low (the reduction lemmas do not cover it)");
        if (!is_rounded_arithmetic(en.op))
            fail(std::string("the evaluation has an operation the model does not cover: ") + op_name(en.op));
        evaluation_.insert(id);
        collect_evaluation(en.a);
        collect_evaluation(en.b);
        collect_evaluation(en.c);
    }

    // w's value as a function of the double r alone: the rational form's correction.
    bool depends_on_r_alone(int id) const
    {
        if (id < 0 || id == s_.r || is(id, Op::constant))
            return true;
        if (!evaluation_.count(id))
            return false;
        const Entry& en = at(id);
        return depends_on_r_alone(en.a) && depends_on_r_alone(en.b) && depends_on_r_alone(en.c);
    }
    void check_w_depends_on_r_alone() const
    {
        if (!evaluation_.count(s_.w))
            fail("e does not depend on w");
        if (!depends_on_r_alone(s_.w))
            fail("w depends on more than r (the approximation error is of 1 + r + w(r))");
    }

    std::string name(int id) const
    {
        auto it = names_.find(id);
        return it != names_.end() ? it->second : "n" + std::to_string(id);
    }
    std::string exact_name(int id) const
    {
        if (id == s_.r)
            return "r";
        std::string n = name(id);
        for (char& c : n)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return n;
    }

    // One operand in Gappa: a name, k, tail or a constant.
    std::string gappa_operand(int id, bool exact) const
    {
        if (id == k_)
            return "k";
        if (id == s_.tail)
            return "tail";
        if (is(id, Op::constant))
            return "(" + hexfloat(at(id).bits) + ")";
        return exact ? exact_name(id) : name(id);
    }
    std::string gappa_expression(int id, bool exact) const
    {
        const Entry& en = at(id);
        // r_head - r_low is rho exactly (r_head = rho + r_low).
        if (en.op == Op::sub && en.a == s_.r_head && en.b == s_.r_low)
            return "rho";
        const auto a = gappa_operand(en.a, exact), b = gappa_operand(en.b, exact);
        switch (en.op) {
        case Op::fused: return a + " * " + b + " + " + gappa_operand(en.c, exact);
        case Op::fused_sub: return a + " * " + b + " - " + gappa_operand(en.c, exact);
        case Op::mul: return a + " * " + b;
        case Op::sub: return a + " - " + b;
        case Op::add: return a + " + " + b;
        case Op::div: return a + " / " + b;
        default: fail("no Gappa form for " + std::string(op_name(en.op)));
        }
    }

    void write_gappa(const std::string& path) const
    {
        std::ofstream g(path);
        g << "# Generated by proof/model/emit_model from the record of src/exp_steps.h: do not edit.\n"
          << "@rnd = float<ieee_64, @rounding@>;\n\n"
          << "# The computed quantities, one rounding each, in the order of the steps.\n"
          << "R_LOW = k * " << hexfloat(ln2_tail_) << " - tail;\n"
          << "r_low = rnd(R_LOW);\n"
          << "r_head = rho + r_low;\n";
        for (int id : evaluation_)
            g << name(id) << " = rnd(" << gappa_expression(id, false) << ");\n";
        g << "\n# The same expressions without rounding, at the double r: 1 + r + W is the rational form.\n";
        for (int id : evaluation_) {
            if (!depends_on_r_alone(id) || id == s_.r)
                continue;
            // W written as the hints write it: Gappa matches the rewritings by their form.
            if (quotient_hints_ && (id == at(s_.w).a || id == at(s_.w).b))
                continue;
            if (quotient_hints_ && id == s_.w)
                g << "W = r * Q / (2 - Q);\n";
            else
                g << exact_name(id) << " = " << gappa_expression(id, true) << ";\n";
        }
        g << "\n{ rho in [@rho_lo@, @rho_hi@]\n"
          << "  /\\ r_head in [-@r_head_max@, @r_head_max@]\n"
          << "  /\\ k in [-@k_max@, @k_max@]\n"
          << "  /\\ tail in [-@tail_max@, @tail_max@]\n"
          << "  ->\n"
          << "  e - (rho + W) in ?\n"
          << "  /\\ rho - r in ?\n"
          << "  /\\ r_low - R_LOW in ?\n"
          << "  /\\ r_head in ? /\\ e in ?\n";
        if (together_)
          g << "  /\\ (r_head - d) - (rho + W) in ? /\\ d in ? /\\ r_head - d in ?\n";
        if (quotient_hints_)
            g << "  # The rewritings below assume these denominators nonzero; Gappa proves them here.\n"
              << "  /\\ 2 - Q in [1, 3] /\\ 2 - q in [1, 3] /\\ den in [1, 3]\n";
        g << "}\n\n";
        if (together_) {
            g << "# The error of e is its own rounding, the rounding of d and the error of w.\n"
              << "e - (rho + W) -> (e - (r_head - d)) + ((r_low - w) - d) + (w - W);\n"
              << "(r_head - d) - (rho + W) -> ((r_low - w) - d) + (w - W);\n";
        }
        if (quotient_hints_) {
            g << "# The error of q reaches w through both r*q and 2 - q; taken together its weight is\n"
              << "# 2r/((2 - q)(2 - Q)), smaller than the sum of the two separate weights.\n"
              << "w - W -> (w - r * q / (2 - q)) + 2 * r * (q - Q) / ((2 - q) * (2 - Q))   { 2 - q <> 0, 2 - Q <> 0 };\n"
              << "w - r * q / (2 - q) -> (w - rq / den) + (rq - r * q) / den - (r * q) * (den - (2 - q)) / (den * (2 - q))\n"
              << "  { den <> 0, 2 - q <> 0 };\n";
        }
    }

    void write_constants(const std::string& path) const
    {
        using namespace expd_detail;
        std::ofstream c(path);
        c << "exp_overflow_limit = " << bit_pattern(to_bits(exp_overflow_limit)) << ";\n"
          << "exp_underflow_limit = " << bit_pattern(to_bits(exp_underflow_limit)) << ";\n"
          << "log2e = " << bit_pattern(log2e_) << ";\n"
          << "ln2_head = " << bit_pattern(ln2_head_) << ";\n"
          << "ln2_tail = " << bit_pattern(ln2_tail_) << ";\n";
    }

    // A quotient of two polynomial expressions in x; den empty means 1.
    struct Fraction {
        std::string num, den;
    };
    static std::string times(const std::string& a, const std::string& b)
    {
        if (a.empty())
            return b;
        if (b.empty())
            return a;
        return "(" + a + ")*(" + b + ")";
    }
    Fraction fraction(int id) const
    {
        if (id == s_.r)
            return {"x", ""};
        const Entry& en = at(id);
        if (en.op == Op::constant)
            return {bit_pattern(en.bits), ""};
        const Fraction a = fraction(en.a), b = fraction(en.b);
        auto sum = [](const Fraction& p, const Fraction& q, const char* sign) -> Fraction {
            if (p.den == q.den)
                return {"(" + p.num + ")" + sign + "(" + q.num + ")", p.den};
            return {times(p.num, q.den) + sign + times(q.num, p.den), times(p.den, q.den)};
        };
        const Fraction ab = {times(a.num, b.num), times(a.den, b.den)};
        switch (en.op) {
        case Op::mul: return ab;
        case Op::div: return {times(a.num, b.den.empty() ? "" : b.den), times(a.den, b.num)};
        case Op::add: return sum(a, b, "+");
        case Op::sub: return sum(a, b, "-");
        case Op::fused: return sum(ab, fraction(en.c), "+");
        case Op::fused_sub: return sum(ab, fraction(en.c), "-");
        default: fail("no polynomial form for " + std::string(op_name(en.op)));
        }
    }
    void write_form(const std::string& path) const
    {
        const Fraction w = fraction(s_.w);
        const Fraction m = {(w.den.empty() ? "1 + x" : times("1 + x", w.den)) + "+(" + w.num + ")", w.den};
        std::ofstream f(path);
        f << "form_num = " << m.num << ";\n"
          << "form_den = " << (m.den.empty() ? "1" : m.den) << ";\n";
    }

    void write_record(const std::string& path) const
    {
        std::ofstream r(path);
        auto operand = [&](int id) -> std::string {
            if (id == s_.x) return "x";
            if (id == s_.tail) return "tail";
            if (is(id, Op::constant)) return constant_name(at(id).bits);
            return "%" + std::to_string(id);
        };
        for (std::size_t i = 0; i < e_.size(); ++i) {
            const Entry& en = e_[i];
            if (en.op == Op::constant || en.op == Op::input_x || en.op == Op::input_tail)
                continue;
            const int id = static_cast<int>(i);
            r << "%" << id << " = " << op_name(en.op) << "(" << operand(en.a);
            if (en.b >= 0) r << ", " << operand(en.b);
            if (en.c >= 0) r << ", " << operand(en.c);
            r << ")";
            if (names_.count(id)) r << "  # " << names_.at(id);
            if (id == s_.result) r << "  # result";
            r << "\n";
        }
    }

    const expd_model::StepsRecord& s_;
    const std::vector<Entry>& e_;
    int k_ = -1, k_whole_ = -1, e_node_ = -1;
    std::uint64_t log2e_ = 0, ln2_head_ = 0, ln2_tail_ = 0;
    std::set<int> lemma_nodes_, evaluation_;  // std::set: in id order, which is the order of the steps
    std::map<int, std::string> names_;
    bool together_ = false, quotient_hints_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: emit_model OUT_DIR\n");
        return 2;
    }
    const expd_model::StepsRecord s = expd_model::record_steps();
    Emitter(s).run(argv[1]);
    return 0;
}
