// CLI11 validators over the tool's number parser, so that expd and the examples' programs
// read integers one way: each validator checks the text and rewrites it as plain decimal
// digits, which CLI11 then converts.  Give it with ->transform(): ->check() would discard
// the rewritten text, and CLI11 would convert "1e6" itself and refuse it.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "number_parsing.h"

namespace expd_tool {

inline CLI::Validator count_validator(const std::string& option, std::uint64_t min, std::uint64_t max,
                                      IntegerSyntax syntax = IntegerSyntax::digits)
{
    const std::string description = std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [=](std::string& text) {
            try {
                text = std::to_string(parse_count(text, option, min, max, syntax));
                return std::string();
            } catch (const std::invalid_argument& e) {
                // CLI11 puts the option's name in front of the message itself.
                const std::string message = e.what();
                return message.rfind(option + ": ", 0) == 0 ? message.substr(option.size() + 2) : message;
            }
        },
        description);
}

}  // namespace expd_tool
