// A vocabulary for the steps (src/exp_steps.h) that computes nothing: every operation
// appends one entry to a record (its kind, its operands, its constant) and returns a
// handle to it.  Instantiating the steps with it yields the operations the scalar
// routine performs, in its order, each rounded once or fused as written; the model
// emitter (emit_model.cpp) turns that record into the Gappa and Sollya input of the proof.
//
// Equal operations on equal operands are one entry: the same IEEE operation on the same
// values gives the same double, so sharing them changes nothing the proof sees.
#pragma once

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace expd_model {

enum class Op {
    input_x,            // the argument x
    input_tail,         // the argument tail
    constant,           // a binary64 constant (bits)
    half_with_sign_of,  // +1/2 or -1/2 with the sign of a
    fused,              // a*b + c, rounded once
    fused_sub,          // a*b - c, rounded once
    mul,                // a*b
    sub,                // a - b
    add,                // a + b
    div,                // a / b
    truncate,           // a truncated toward zero (a whole number)
    to_double,          // the whole number a as a double (exact)
    scale,              // a * 2^b, rounded once
};

struct Entry {
    Op op;
    int a = -1, b = -1, c = -1;  // operands: indices of earlier entries
    std::uint64_t bits = 0;      // the constant's bit pattern
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The record of one instantiation.  One record at a time per thread.
class Record {
public:
    static Record& current()
    {
        thread_local Record record;
        return record;
    }
    int append(const Entry& e)
    {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i] == e)
                return static_cast<int>(i);
        entries_.push_back(e);
        return static_cast<int>(entries_.size() - 1);
    }
    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

// A value of the steps: the entry that computes it.
struct Recorded {
    int id;
};
// A whole number of the steps (k): distinct from a value, as in the vocabularies that hold it in an integer.
struct RecordedWhole {
    int id;
};

struct RecordingLanes {
    using Vec = Recorded;
    using Whole = RecordedWhole;

    static Recorded input(Op which) { return {Record::current().append({which})}; }

    static Recorded constant(double c) { return {Record::current().append({Op::constant, -1, -1, -1, std::bit_cast<std::uint64_t>(c)})}; }
    static Recorded half_with_sign_of(Recorded x) { return make(Op::half_with_sign_of, x.id); }
    static Recorded fused(Recorded a, Recorded b, Recorded c) { return make(Op::fused, a.id, b.id, c.id); }
    static Recorded fused_sub(Recorded a, Recorded b, Recorded c) { return make(Op::fused_sub, a.id, b.id, c.id); }
    static Recorded mul(Recorded a, Recorded b) { return make(Op::mul, a.id, b.id); }
    static Recorded sub(Recorded a, Recorded b) { return make(Op::sub, a.id, b.id); }
    static Recorded add(Recorded a, Recorded b) { return make(Op::add, a.id, b.id); }
    static Recorded div(Recorded a, Recorded b) { return make(Op::div, a.id, b.id); }
    static RecordedWhole truncate(Recorded t) { return {make(Op::truncate, t.id).id}; }
    static Recorded to_double(RecordedWhole k) { return make(Op::to_double, k.id); }
    static Recorded scale(Recorded y, RecordedWhole k) { return make(Op::scale, y.id, k.id); }

private:
    static Recorded make(Op op, int a, int b = -1, int c = -1) { return {Record::current().append({op, a, b, c})}; }
};

}  // namespace expd_model
