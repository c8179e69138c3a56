// The command line split before CLI11 reads it, so that a value is never taken for
// something else: `--csv eval` names a file called eval, `--rounding=` is an empty value,
// `eval -1 0` reads two numbers, and `--` anywhere after `eval` makes every later word a
// value.  Every word is checked here, so that each refusal is one line quoting the word
// (escaped and cut short): CLI11 then sees only the subcommand, its flags, --help and
// --version, and prints the help and the version.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace expd_tool {

struct SubcommandSyntax {
    std::string name;
    std::vector<std::string> value_options;  // "--samples": takes one value, "--samples V" or "--samples=V"
    std::vector<std::string> flags;          // "--json": no value, at most once
    bool takes_numbers = false;              // eval: words that are numbers (or '-') are values
};

struct CommandLine {
    std::string subcommand;                      // empty for `expd --help` and the like
    std::map<std::string, std::string> options;  // value options as given, an empty value included
    std::vector<std::string> values;             // eval's values, in order
    std::vector<std::string> for_cli11;          // the subcommand, flags and words left to CLI11
};

// Throws std::invalid_argument with one line: no or an unknown subcommand, an unknown
// option, an option or a flag given twice, an option without its value or a flag with
// one, a word after eval that is neither a number nor an option, a value after accuracy.
CommandLine split_command_line(const std::vector<std::string>& args, const std::vector<SubcommandSyntax>& syntax);

}  // namespace expd_tool
