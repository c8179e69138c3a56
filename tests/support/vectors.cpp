/*
 * Reads test vectors from a text file, one record per line, and maps rounding modes to their
 * <cfenv> constants. Blank lines and lines starting with # are skipped but still counted, so the
 * line number kept in a record matches the file. A malformed line ends the load with an exception,
 * so no partial list is returned.
 */
#include "vectors.h"

#include <cfenv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fp_bits.h"

namespace expd_test {

namespace {

std::uint64_t parse_bits(const std::string& field, const std::string& where)
{
    if (field.size() != 16)
        throw std::runtime_error(where + ": expected 16 hex digits, got '" + field + "'");
    std::size_t used = 0;
    const unsigned long long v = std::stoull(field, &used, 16);
    // stoull stops quietly at the first character that is not a hex digit: 3FF000000000000g uses
    // 15 of its 16 characters and is refused here.
    if (used != field.size())
        throw std::runtime_error(where + ": bad hex field '" + field + "'");
    return v;
}

Mode parse_mode(const std::string& field, const std::string& where)
{
    if (field == "n") return Mode::nearest;
    if (field == "u") return Mode::upward;
    if (field == "d") return Mode::downward;
    if (field == "z") return Mode::toward_zero;
    throw std::runtime_error(where + ": bad rounding mode '" + field + "'");
}

}  // namespace

std::vector<Vector> load_vectors(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<Vector> out;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(line);
        std::istringstream fields(text);
        std::string x, tail, expected, mode, tag, extra;
        if (!(fields >> x >> tail >> expected >> mode >> tag) || (fields >> extra))
            throw std::runtime_error(where + ": expected 5 fields");
        out.push_back({from_bits(parse_bits(x, where)), from_bits(parse_bits(tail, where)),
                       from_bits(parse_bits(expected, where)), parse_mode(mode, where), tag, line});
    }
    return out;
}

int fe_rounding(Mode mode)
{
    switch (mode) {
    case Mode::upward: return FE_UPWARD;
    case Mode::downward: return FE_DOWNWARD;
    case Mode::toward_zero: return FE_TOWARDZERO;
    // Leaves the switch to share the final return, which also gives a value outside the
    // enumeration a defined result.
    case Mode::nearest: break;
    }
    return FE_TONEAREST;
}

}  // namespace expd_test
