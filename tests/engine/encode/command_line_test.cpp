// Splitting an encoder's command line: blanks separate, double quotes group,
// nothing else is special.
#include <gtest/gtest.h>

#include "encode/command_line.h"

namespace {

using Arguments = std::vector<std::string>;

// Lists lines with the arguments engine::SplitCommandLine must return for them, and lines it must
// refuse. Its result is tested as a truth value and then dereferenced, so a refusal is an empty
// result, distinct from the empty list that a blank line gives.
struct SplitCase {
    const char* line;
    Arguments arguments;
};

TEST(CommandLineTest, SplitsAtBlanksOutsideDoubleQuotes) {
    // Shell characters, single quotes and backslashes are plain text, quoted and unquoted parts
    // that touch join into one argument, and a pair of quotes alone gives an empty argument.
    const SplitCase cases[] = {
        {"lame -b 128 - \"/home/me/my song.mp3\"", {"lame", "-b", "128", "-", "/home/me/my song.mp3"}},
        {"oggenc -q -1 - -o \"/tmp/a.ogg\"", {"oggenc", "-q", "-1", "-", "-o", "/tmp/a.ogg"}},
        {"  a \t  b\t", {"a", "b"}},
        {"", {}},
        {" \t ", {}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"x\"a  b\"y", {"xa  by"}},
        {"\"a\"\"b\"", {"ab"}},
        {"\"tab\tinside\"", {"tab\tinside"}},
        {"\"$(touch x)\" ; rm -rf ~", {"$(touch x)", ";", "rm", "-rf", "~"}},
        {"a;b|c&&d>e", {"a;b|c&&d>e"}},
        {"it's 'single quoted'", {"it's", "'single", "quoted'"}},
        {"back\\ slash \\\"quoted\"", {"back\\", "slash", "\\quoted"}},
        {"`id` $HOME *", {"`id`", "$HOME", "*"}},
        {"\"/a/\xC3\xBC b.mp3\"", {"/a/\xC3\xBC b.mp3"}},
    };
    for (const auto& c : cases) {
        const auto split = engine::SplitCommandLine(c.line);
        ASSERT_TRUE(split) << c.line;
        EXPECT_EQ(*split, c.arguments) << c.line;
    }
}

TEST(CommandLineTest, AQuoteLeftOpenIsRefused) {
    // Each line has an odd number of double quotes, so one stays open.
    for (const char* line : {"\"", "lame - \"/tmp/a.mp3", "a \"b\" \"c", "\"\"\""}) {
        EXPECT_FALSE(engine::SplitCommandLine(line)) << line;
    }
}

}  // namespace
