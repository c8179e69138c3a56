/*
 * Finds a rounding mode by an exact, case-sensitive scan of the expd_test::rounding_modes table,
 * and builds from the same table the list of names its error message shows.
 */
#include "rounding.h"

#include <stdexcept>

#include "formatting.h"

namespace expd_tool {

const RoundingMode& rounding_from_name(std::string_view name, std::string_view option)
{
    // Binds by reference because the result must refer to the table entry, not a loop copy.
    for (const RoundingMode& r : expd_test::rounding_modes)
        if (name == r.option || (r.alias && name == r.alias))
            return r;
    throw std::invalid_argument(std::string(option) + ": " + quote_input(name) + " is not a rounding mode (" +
                                rounding_names() + ")");
}

std::string rounding_names()
{
    std::string s;
    for (const RoundingMode& r : expd_test::rounding_modes) {
        s += (s.empty() ? "" : ", ") + std::string(r.option);
        if (r.alias)
            s += " (or " + std::string(r.alias) + ")";
    }
    return s;
}

}  // namespace expd_tool
