/*
 * Walks the words once, left to right, and sorts each into the options, the values or the words
 * for CLI11, or refuses it with std::invalid_argument. The first word picks the SubcommandSyntax,
 * whose lists and takes_numbers decide how later words are read. The order of the tests in the
 * loop is the grammar: values first, then '--', value options, flags and help, and whatever is
 * left is refused. Values stay text here and are not converted.
 */
#include "command_line.h"

#include <algorithm>
#include <stdexcept>

#include "formatting.h"
#include "number_parsing.h"

namespace expd_tool {
namespace {

// Asks the number parser itself, so a word counts as a number exactly when parse_double accepts
// it; the parsed result is dropped.
bool is_number(const std::string& word)
{
    try {
        (void)parse_double(word, NumberSyntax::value);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_help(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

CommandLine split_command_line(const std::vector<std::string>& args, const std::vector<SubcommandSyntax>& syntax)
{
    CommandLine line;
    std::string names;
    for (const SubcommandSyntax& s : syntax)
        names += (names.empty() ? "" : " or ") + s.name;
    if (args.empty())
        throw std::invalid_argument("a subcommand is required: " + names);
    // Must come before the '-' test below, which would refuse both words. The words that follow
    // are passed on unchecked.
    if (is_help(args[0]) || args[0] == "--version") {
        line.for_cli11 = args;
        return line;
    }
    if (!args[0].empty() && args[0][0] == '-')
        throw std::invalid_argument(quote_input(args[0]) + " is not an option (expected a subcommand, " + names +
                                    ", or --help or --version)");
    const auto found = std::find_if(syntax.begin(), syntax.end(), [&](const SubcommandSyntax& s) { return s.name == args[0]; });
    if (found == syntax.end())
        throw std::invalid_argument("unknown subcommand " + quote_input(args[0]) + " (expected " + names + ")");
    const SubcommandSyntax& sub = *found;
    line.subcommand = sub.name;
    line.for_cli11.push_back(sub.name);

    bool only_values = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Only a word that starts with '-' has to parse as a number to be a value. With
        // takes_numbers, "abc" lands in values too and is left for the later parse to refuse.
        if (only_values || (sub.takes_numbers && (word == "-" || word.empty() || word[0] != '-' || is_number(word)))) {
            if (!sub.takes_numbers)
                line.for_cli11.push_back(word);
            else
                line.values.push_back(word);
            continue;
        }
        if (word == "--") {
            if (!sub.takes_numbers)
                throw std::invalid_argument(sub.name + " takes no values after '--'");
            // From here on even --help or a second '--' is a value.
            only_values = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        // Without '=', equals is npos and name is the whole word. Only the first '=' splits:
        // --csv=a=b gives the value a=b.
        const std::string name = word.substr(0, equals);
        if (word.rfind("--", 0) == 0 && contains(sub.value_options, name)) {
            std::string value;
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // Takes the next word past all the tests above, so `--csv --json` stores "--json"
                // as the value.
                value = args[++i];
            } else {
                throw std::invalid_argument(name + " needs a value");
            }
            // emplace leaves an existing entry alone and reports false, which exposes a repeat in
            // either spelling.
            if (!line.options.emplace(name, value).second)
                throw std::invalid_argument(name + " is given twice");
            continue;
        }
        if (contains(sub.flags, name)) {
            if (equals != std::string::npos)
                throw std::invalid_argument(name + " takes no value");
            // for_cli11 doubles as the record of the flags already accepted.
            if (contains(line.for_cli11, name))
                throw std::invalid_argument(name + " is given twice");
            line.for_cli11.push_back(word);
            continue;
        }
        if (is_help(word)) {
            line.for_cli11.push_back(word);
            continue;
        }
        // With takes_numbers, a word that gets here starts with '-': -x gets this message, --foo
        // the last one.
        if (sub.takes_numbers && word.rfind("--", 0) != 0)
            throw std::invalid_argument(sub.name + ": " + quote_input(word) +
                                        " is neither a number nor an option of " + sub.name +
                                        " (values: decimal, hex float, inf, nan; '--' before values that start with '-')");
        if (word.empty() || word[0] != '-')
            throw std::invalid_argument(sub.name + ": " + quote_input(word) + " is not an option of " + sub.name +
                                        " (it takes no values)");
        throw std::invalid_argument(sub.name + ": " + quote_input(word) + " is not an option of " + sub.name +
                                    " (see expd " + sub.name + " --help)");
    }
    return line;
}

}  // namespace expd_tool
