// Splits an encoder's command line into the argument vector it is started
// with. No shell is involved, so nothing in the text can run a command.
//
// The rule, and all of it:
// - blanks (space or tab) outside double quotes separate arguments; runs of
//   blanks count as one, and leading or trailing blanks are dropped;
// - a double quote starts or ends a quoted stretch; the quotes themselves are
//   removed and blanks inside are kept, so "a b" is one argument and
//   x"a b"y is the single argument xa by;
// - "" on its own is an empty argument;
// - there is no escape character: backslashes, single quotes, $, ;, |, *, ~
//   and the like are ordinary characters.
// A quote left open makes the whole line invalid rather than guessing where
// the argument ends. A double quote therefore cannot be part of an argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The arguments, or nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line);

}  // namespace engine
