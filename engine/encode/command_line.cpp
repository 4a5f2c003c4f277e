/*
 * Splits the line in one pass by the header's rule, tracking only whether a quote is open and
 * whether an argument has begun.
 */
#include "encode/command_line.h"

namespace engine {

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;  // also true for an argument that is so far only ""
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    // An unmatched quote rejects the whole line, so a "b c yields nothing rather than two
    // arguments.
    if (quoted) return std::nullopt;
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

}  // namespace engine
