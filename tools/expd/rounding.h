// The rounding modes on the tool's command line, and the stated error bound of each.
#pragma once

#include <string>
#include <string_view>

#include "exp_error_bounds.h"
#include "support/rounding_modes.h"

namespace expd_tool {

using expd_test::Rounding;
using expd_test::RoundingMode;

// The mode a command-line name gives (its option name or its alias: "toward-zero" and
// "towardzero").  Throws std::invalid_argument naming the option and the accepted names.
const RoundingMode& rounding_from_name(std::string_view name, std::string_view option);

// "nearest, upward, downward, toward-zero (or towardzero)".
std::string rounding_names();

// The stated bound of a tail class for results computed in `mode`.
constexpr double stated_bound(const expd_detail::ErrorBound& b, Rounding mode)
{
    switch (mode) {
    case Rounding::upward: return b.upward;
    case Rounding::downward: return b.downward;
    case Rounding::toward_zero: return b.toward_zero;
    case Rounding::nearest: break;
    }
    return b.ulps;
}

}  // namespace expd_tool
