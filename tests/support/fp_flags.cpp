/*
 * Converts sets of exception flags to and from the letter field of the vectors file, and to words
 * for messages. All three functions walk one table, so its order fixes the order of letters and
 * names. The parser writes its result back to check the spelling.
 */
#include "support/fp_flags.h"

namespace expd_test {

namespace {
struct Letter {
    unsigned flag;
    char letter;
    const char* name;
};
constexpr Letter letters[] = {{flag::invalid, 'i', "invalid"},
                              {flag::divbyzero, 'z', "divbyzero"},
                              {flag::overflow, 'o', "overflow"},
                              {flag::underflow, 'u', "underflow"},
                              {flag::inexact, 'x', "inexact"}};
}  // namespace

std::string flag_letters(unsigned after_rounding, unsigned before_rounding)
{
    std::string s;
    for (const Letter& l : letters) {
        // With inexact under both rules and underflow only before rounding (16 and 24) the result
        // is "bx"; with underflow under both it is "ux".
        if (after_rounding & l.flag)
            s += l.letter;
        else if (l.flag == flag::underflow && (before_rounding & l.flag))
            s += 'b';
    }
    return s.empty() ? "-" : s;
}

bool parse_flag_letters(const std::string& field, unsigned* after_rounding, unsigned* before_rounding)
{
    unsigned after = 0, before = 0;
    if (field != "-") {
        if (field.empty())
            return false;
        for (char c : field) {
            bool known = false;
            for (const Letter& l : letters)
                if (c == l.letter) {
                    after |= l.flag;
                    before |= l.flag;
                    known = true;
                }
            if (c == 'b') {
                before |= flag::underflow;
                known = true;
            }
            if (!known)
                return false;
        }
    }
    *after_rounding = after;
    *before_rounding = before;
    // "xu" parses to underflow and inexact but is written back as "ux", so it is refused, as is a
    // repeated letter. The outputs are already stored by then.
    return flag_letters(after, before) == field;  // one spelling per set, in the canonical order
}

std::string flag_names(unsigned flags)
{
    std::string s;
    for (const Letter& l : letters)
        if (flags & l.flag)
            s += std::string(" ") + l.name;
    return s.empty() ? " none" : s;
}

}  // namespace expd_test
