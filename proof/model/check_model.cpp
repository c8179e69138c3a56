// Checks a Gappa model of the steps against their record, without the emitter.
//
//   check_model MODEL_DIR
//
// reads MODEL_DIR/evaluation.g and derives from the record of the steps (steps_record.h)
// alone what the model must hold:
//   - every rounded operation from r_low to e (the fused ones, fused and fused_sub, and
//     the plain ones, mul, sub, add and div) is one rnd of its exact operation: a fused
//     operation one rnd of the exact a*b + c (or a*b - c), never exact and never two
//     roundings; a plain one one rnd of one operation on the rounded operands;
//   - the exact quantities are those the lemmas make exact: r_head = x - k*ln2_head,
//     which the model writes rho + r_low (rho being r_head - r_low), and k, tail and the
//     constants, with the record's bits;
//   - the number of rnd in what e depends on is the number of rounded operations;
//   - W, the exact counterpart of w at the double r, is the record's w with no rounding;
//   - the hypotheses are the four that prove.sh fills in (rho, r_head, k and tail in their
//     ranges), and the goals name e - (rho + W) and the enclosures prove.sh reads.
// Anything else fails with one line naming the first difference.  The emitter
// (emit_model.cpp) writes the model; this program shares none of its code, so an emitter
// that drops a rounding, calls a fused operation exact or adds a hypothesis fails here.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "steps_record.h"

namespace {

using expd_model::Entry;
using expd_model::Op;

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "check_model: %s\n", why.c_str());
    std::exit(1);
}

// --- Gappa expressions ------------------------------------------------------------------

struct Node {
    enum Kind { var, number, rnd, add, sub, mul, div, neg } kind;
    std::string name;  // var
    double value = 0;  // number (exact: Gappa's literals here are doubles)
    std::shared_ptr<Node> a, b;
};
using NodeP = std::shared_ptr<Node>;

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}
    NodeP parse()
    {
        NodeP n = expression();
        skip();
        if (i_ != s_.size())
            fail("cannot read '" + s_ + "' from '" + s_.substr(i_) + "'");
        return n;
    }

private:
    void skip()
    {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    bool take(char c)
    {
        skip();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    static NodeP make(Node::Kind k, NodeP a, NodeP b = nullptr)
    {
        auto n = std::make_shared<Node>();
        n->kind = k, n->a = std::move(a), n->b = std::move(b);
        return n;
    }
    NodeP expression()
    {
        NodeP n = term();
        for (;;) {
            if (take('+'))
                n = make(Node::add, n, term());
            else if (take('-'))
                n = make(Node::sub, n, term());
            else
                return n;
        }
    }
    NodeP term()
    {
        NodeP n = factor();
        for (;;) {
            if (take('*'))
                n = make(Node::mul, n, factor());
            else if (take('/'))
                n = make(Node::div, n, factor());
            else
                return n;
        }
    }
    NodeP factor()
    {
        skip();
        if (take('(')) {
            NodeP n = expression();
            if (!take(')'))
                fail("unbalanced parentheses in '" + s_ + "'");
            return n;
        }
        if (take('-'))
            return make(Node::neg, factor());
        if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            char* end = nullptr;
            auto n = std::make_shared<Node>();
            n->kind = Node::number;
            n->value = std::strtod(s_.c_str() + i_, &end);
            i_ = static_cast<std::size_t>(end - s_.c_str());
            return n;
        }
        std::size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
            ++i_;
        if (start == i_)
            fail("cannot read '" + s_ + "' at '" + s_.substr(start) + "'");
        const std::string word = s_.substr(start, i_ - start);
        if (word == "rnd") {
            if (!take('('))
                fail("rnd without its operand in '" + s_ + "'");
            NodeP n = make(Node::rnd, expression());
            if (!take(')'))
                fail("unbalanced parentheses in '" + s_ + "'");
            return n;
        }
        auto n = std::make_shared<Node>();
        n->kind = Node::var;
        n->name = word;
        return n;
    }
    const std::string& s_;
    std::size_t i_ = 0;
};

std::string hexfloat(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

std::string squeeze(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

struct Model {
    std::map<std::string, NodeP> definitions;
    std::string hypotheses, goals;  // without blanks
};

Model read_model(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        fail("cannot read " + path);
    Model m;
    std::string line;
    bool in_block = false, after_arrow = false;
    while (std::getline(in, line)) {
        const std::string text = line.substr(0, line.find('#'));
        const std::string flat = squeeze(text);
        if (flat.empty() || flat[0] == '@')
            continue;
        if (!in_block && flat[0] == '{') {
            in_block = true;
            m.hypotheses += flat.substr(1);
            continue;
        }
        if (in_block) {
            if (flat == "->") {
                after_arrow = true;
                continue;
            }
            if (flat == "}") {
                in_block = false;
                break;
            }
            (after_arrow ? m.goals : m.hypotheses) += flat;
            continue;
        }
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos || flat.back() != ';')
            fail("not NAME = EXPRESSION; before the goals: " + line);
        const std::string name = squeeze(text.substr(0, eq));
        std::string expr = text.substr(eq + 1);
        expr = expr.substr(0, expr.rfind(';'));
        if (m.definitions.count(name))
            fail(name + " is defined twice");
        m.definitions[name] = Parser(expr).parse();
    }
    if (!after_arrow || in_block)
        fail("no { hypotheses -> goals } block in " + path);
    return m;
}

// --- The record's expectations ----------------------------------------------------------

class Checker {
public:
    Checker(const expd_model::StepsRecord& s, const Model& m) : s_(s), m_(m) {}

    void run()
    {
        find_roles();
        collect(e_);
        // The hypotheses prove.sh fills in, and only those.
        const std::string expected_hypotheses =
            "rhoin[@rho_lo@,@rho_hi@]/\\r_headin[-@r_head_max@,@r_head_max@]/\\kin[-@k_max@,@k_max@]/\\tailin[-@tail_max@,@tail_max@]";
        if (m_.hypotheses != expected_hypotheses)
            fail("the hypotheses are '" + m_.hypotheses + "', not rho, r_head, k and tail in the ranges prove.sh gives");
        for (const char* goal : {"e-(rho+W)in?", "rho-rin?", "r_low-R_LOWin?", "r_headin?", "ein?"})
            if (m_.goals.find(goal) == std::string::npos)
                fail(std::string("the goals do not ask for ") + goal);
        // The computed quantities: e and everything it depends on.
        value(e_, var("e"), "e");
        if (bound_.at("e") != e_)
            fail("e is not the record's e");
        // r_low as well, which the model's r = rnd(rho) reaches only through rho.
        value(s_.r_low, var("r_low"), "r_low");
        const int rounded = count_rnd({"e", "r_low"});
        const int expected = static_cast<int>(evaluation_.size()) + 1;
        if (rounded != expected)
            fail("the model rounds " + std::to_string(rounded) + " times in e and r_low, the record " +
                 std::to_string(expected) + " times");
        // W: the record's w, exact, at the double r.
        if (!m_.definitions.count("W"))
            fail("no W in the model");
        exact(s_.w, m_.definitions.at("W"), "W");
        std::printf("check_model: %d roundings (%d of them fused, r_low among them), the exact reduction and W agree "
                    "with the record\n",
                    rounded, fused_ + 1);
    }

private:
    const Entry& at(int id) const { return s_.entries.at(static_cast<std::size_t>(id)); }
    static bool rounded_op(Op op)
    {
        return op == Op::fused || op == Op::fused_sub || op == Op::mul || op == Op::sub || op == Op::add || op == Op::div;
    }
    static std::string op_text(Op op)
    {
        switch (op) {
        case Op::fused: return "fused";
        case Op::fused_sub: return "fused_sub";
        case Op::mul: return "mul";
        case Op::sub: return "sub";
        case Op::add: return "add";
        case Op::div: return "div";
        default: return "another operation";
        }
    }
    static NodeP var(const std::string& name)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::var;
        n->name = name;
        return n;
    }

    // result = scale(e + 1, k): e, and k's double.
    void find_roles()
    {
        const Entry& res = at(s_.result);
        if (res.op != Op::scale || at(res.a).op != Op::add)
            fail("the record's result is not scale(e + 1, k)");
        const Entry& y = at(res.a);
        auto one = [&](int id) { return at(id).op == Op::constant && at(id).bits == std::bit_cast<std::uint64_t>(1.0); };
        e_ = one(y.b) ? y.a : y.b;
        const Entry& rl = at(s_.r_low);
        if (rl.op != Op::fused_sub)
            fail("the record's r_low is not fused_sub");
        k_ = rl.a;
    }
    // The rounded operations e depends on, down to r_head, r_low, k, tail and constants.
    void collect(int id)
    {
        if (id < 0 || id == s_.r_head || id == s_.r_low || id == k_ || id == s_.tail || evaluation_.count(id))
            return;
        const Entry& en = at(id);
        if (en.op == Op::constant)
            return;
        if (!rounded_op(en.op))
            fail("e depends on %" + std::to_string(id) + ", neither rounded arithmetic nor the reduction");
        evaluation_.insert(id);
        if (en.op == Op::fused || en.op == Op::fused_sub)
            ++fused_;
        collect(en.a), collect(en.b), collect(en.c);
    }

    // An exact alias: a variable defined without rounding (other than the inputs).
    NodeP resolve(NodeP n) const
    {
        while (n->kind == Node::var && m_.definitions.count(n->name) && m_.definitions.at(n->name)->kind != Node::rnd &&
               n->name != "r_head")
            n = m_.definitions.at(n->name);
        return n;
    }
    static bool same_number(const NodeP& n, double v)
    {
        if (n->kind == Node::neg && n->a->kind == Node::number)
            return std::bit_cast<std::uint64_t>(-n->a->value) == std::bit_cast<std::uint64_t>(v);
        return n->kind == Node::number && std::bit_cast<std::uint64_t>(n->value) == std::bit_cast<std::uint64_t>(v);
    }
    void bind(const std::string& name, int id)
    {
        auto it = bound_.find(name);
        if (it != bound_.end() && it->second != id)
            fail(name + " stands for both %" + std::to_string(it->second) + " and %" + std::to_string(id));
        bound_[name] = id;
    }

    // n, an operand of a rounded operation, is the record's value id as computed.
    void value(int id, NodeP n, const std::string& where)
    {
        const std::string at_text = " (in " + where + ")";
        const Entry& en = at(id);
        if (en.op == Op::constant) {
            if (!same_number(resolve(n), std::bit_cast<double>(en.bits)))
                fail("the record's constant " + hexfloat(std::bit_cast<double>(en.bits)) + " is not the model's" + at_text);
            return;
        }
        if (id == k_ || id == s_.tail) {
            const std::string name = id == k_ ? "k" : "tail";
            if (n->kind != Node::var || n->name != name)
                fail("the record's " + name + " is not the model's " + name + at_text);
            return;
        }
        if (id == s_.r_head) {
            // Exact by the lemma: r_head = rho + r_low.
            if (n->kind != Node::var || n->name != "r_head" || !m_.definitions.count("r_head"))
                fail("the record's r_head is not the model's r_head" + at_text);
            const NodeP d = m_.definitions.at("r_head");
            if (d->kind != Node::add || d->a->kind != Node::var || d->a->name != "rho")
                fail("r_head is not rho + r_low, the exact r_head of the reduction");
            value(s_.r_low, d->b, "r_head");
            return;
        }
        // A rounded value: a variable defined as one rnd, or one rnd in place.
        NodeP d = n;
        std::string name = where;
        if (n->kind == Node::var) {
            name = n->name;
            if (!m_.definitions.count(name))
                fail(name + " is not defined" + at_text);
            d = m_.definitions.at(name);
            bind(name, id);
        }
        const std::string what = "%" + std::to_string(id) + " = " + (id == s_.r_low ? "r_low" : op_text(en.op));
        if (d->kind != Node::rnd)
            fail("the model computes " + what + " as " + name + " without rounding it");
        if (!visited_.insert(id).second)
            return;
        operation(id, resolve(d->a), name);
    }

    // e, the exact operation of the record's entry id on its operands as computed.
    void operation(int id, NodeP e, const std::string& where)
    {
        const Entry& en = at(id);
        const std::string what = "%" + std::to_string(id) + " = " + op_text(en.op) + " (" + where + ")";
        // r = r_head - r_low, which is rho itself.
        if (en.op == Op::sub && en.a == s_.r_head && en.b == s_.r_low && e->kind == Node::var && e->name == "rho")
            return;
        auto expect = [&](Node::Kind k) {
            if (e->kind != k)
                fail("the model's " + where + " is not one rounding of " + what);
        };
        switch (en.op) {
        case Op::fused:
        case Op::fused_sub: {
            expect(en.op == Op::fused ? Node::add : Node::sub);
            const NodeP product = resolve(e->a);
            if (product->kind != Node::mul)
                fail("the model's " + where + " rounds " + what + " as more than one rounding of a*b " +
                     (en.op == Op::fused ? "+" : "-") + " c");
            value(en.a, product->a, where), value(en.b, product->b, where), value(en.c, e->b, where);
            return;
        }
        case Op::mul: expect(Node::mul); break;
        case Op::sub: expect(Node::sub); break;
        case Op::add: expect(Node::add); break;
        case Op::div: expect(Node::div); break;
        default: fail("the record's %" + std::to_string(id) + " is not rounded arithmetic");
        }
        value(en.a, e->a, where), value(en.b, e->b, where);
    }

    // The rnd in the definitions of the names and of what they depend on.
    int count_rnd(const std::vector<std::string>& names)
    {
        std::set<std::string> seen;
        std::vector<NodeP> todo;
        for (const std::string& name : names) {
            seen.insert(name);
            todo.push_back(m_.definitions.at(name));
        }
        int count = 0;
        while (!todo.empty()) {
            NodeP n = todo.back();
            todo.pop_back();
            if (!n)
                continue;
            if (n->kind == Node::rnd)
                ++count;
            if (n->kind == Node::var && !seen.count(n->name) && m_.definitions.count(n->name)) {
                seen.insert(n->name);
                todo.push_back(m_.definitions.at(n->name));
            }
            todo.push_back(n->a), todo.push_back(n->b);
        }
        return count;
    }

    // n is the record's id evaluated exactly at the double r: no rounding anywhere.
    void exact(int id, NodeP n, const std::string& where)
    {
        n = resolve(n);
        const Entry& en = at(id);
        if (id == s_.r) {
            if (n->kind != Node::var || n->name != "r" || bound_.count("r") == 0 || bound_.at("r") != s_.r)
                fail(where + " does not take the model's r where the record's w takes r");
            return;
        }
        if (en.op == Op::constant) {
            if (!same_number(n, std::bit_cast<double>(en.bits)))
                fail(where + " has another constant than the record's " + hexfloat(std::bit_cast<double>(en.bits)));
            return;
        }
        if (n->kind == Node::rnd)
            fail(where + " rounds %" + std::to_string(id) + ": W must be w without rounding");
        if (!evaluation_.count(id))
            fail(where + " depends on %" + std::to_string(id) + ", which is not a function of r");
        const std::string what = where + " is not the exact " + op_text(en.op) + " of %" + std::to_string(id);
        switch (en.op) {
        case Op::fused:
        case Op::fused_sub: {
            if (n->kind != (en.op == Op::fused ? Node::add : Node::sub) || resolve(n->a)->kind != Node::mul)
                fail(what);
            const NodeP product = resolve(n->a);
            exact(en.a, product->a, where), exact(en.b, product->b, where), exact(en.c, n->b, where);
            return;
        }
        case Op::mul: if (n->kind != Node::mul) fail(what); break;
        case Op::sub: if (n->kind != Node::sub) fail(what); break;
        case Op::add: if (n->kind != Node::add) fail(what); break;
        case Op::div: if (n->kind != Node::div) fail(what); break;
        default: fail(what);
        }
        exact(en.a, n->a, where), exact(en.b, n->b, where);
    }

    const expd_model::StepsRecord& s_;
    const Model& m_;
    int e_ = -1, k_ = -1, fused_ = 0;
    std::set<int> evaluation_, visited_;
    std::map<std::string, int> bound_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "check_model: usage: check_model MODEL_DIR\n");
        return 2;
    }
    const Model model = read_model(std::string(argv[1]) + "/evaluation.g");
    const expd_model::StepsRecord s = expd_model::record_steps();
    Checker(s, model).run();
    return 0;
}
