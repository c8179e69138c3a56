// The command line split before CLI11 reads it, so that a value is never taken for
// something else: `--csv eval` names a file called eval, `--rounding=` is an empty value,
// `eval -1 0` reads two numbers, and `--` anywhere after `eval` makes every later word a
// value.  CLI11 then sees only the subcommand, its flags and what is left over (which it
// refuses in its own words), and prints --help and --version.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace expd_tool {

struct SubcommandSyntax {
    std::string name;
    std::vector<std::string> value_options;  // "--samples": takes one value, "--samples V" or "--samples=V"
    bool takes_numbers = false;              // eval: words that are numbers (or '-') are values
};

struct CommandLine {
    std::string subcommand;                      // empty for `expd --help` and the like
    std::map<std::string, std::string> options;  // value options as given, an empty value included
    std::vector<std::string> values;             // eval's values, in order
    std::vector<std::string> for_cli11;          // the subcommand, flags and words left to CLI11
};

// Throws std::invalid_argument with one line: no or an unknown subcommand, an option given
// twice or without its value, a word after eval that is neither a number nor an option.
CommandLine split_command_line(const std::vector<std::string>& args, const std::vector<SubcommandSyntax>& syntax);

}  // namespace expd_tool
