/*
 * Table-driven tests of StringManager's search helpers. PosFrom gives the 1-based position of the
 * first occurrence at or after start, or 0 when there is none, and LastPos gives where the last
 * occurrence begins. BeforeLast, AfterLast and BeforeFirst cut the text around those positions,
 * giving the whole text or an empty string when nothing matches. Each table row is one parameter
 * of a TEST_P, and the PrintTo overloads let gtest name a failing row readably.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "app/text/string_manager.h"

namespace {

struct PosFromCase {
    const char* separator;
    const char* text;
    int start;
    int expected;
};

// gtest picks this overload by argument type to print a failing row, as PosFrom('a', 'banana', 3).
void PrintTo(const PosFromCase& c, std::ostream* os) {
    *os << "PosFrom('" << c.separator << "', '" << c.text << "', " << c.start << ")";
}

class StringManagerPosFrom : public ::testing::TestWithParam<PosFromCase> {};

TEST_P(StringManagerPosFrom, FindsFirstOccurrenceAtOrAfterStart) {
    const PosFromCase& c = GetParam();
    EXPECT_EQ(StringManager.PosFrom(QString::fromUtf8(c.separator), QString::fromUtf8(c.text), c.start), c.expected);
}

// Worked row: a sits in banana at 2, 4 and 6, so from start 3 the answer is 4. A start below 1
// searches from 1, while no match, an empty separator or a start past the text each give 0.
INSTANTIATE_TEST_SUITE_P(StringManager, StringManagerPosFrom,
                         ::testing::Values(PosFromCase{" ", "44100 Hz", 1, 6},       // first blank
                                           PosFromCase{"a", "banana", 1, 2},         // 1-based
                                           PosFromCase{"a", "banana", 2, 2},         // start on the match itself
                                           PosFromCase{"a", "banana", 3, 4},         // at or after start
                                           PosFromCase{"a", "banana", 0, 2},         // start below 1 counts as 1
                                           PosFromCase{"a", "banana", -5, 2},        //
                                           PosFromCase{"a", "banana", 6, 6},         // last position
                                           PosFromCase{"a", "banana", 7, 0},         // text shorter than start
                                           PosFromCase{"x", "banana", 1, 0},         // none
                                           PosFromCase{"", "banana", 1, 0},          // empty separator
                                           PosFromCase{"A", "banana", 1, 0},         // letter case matters
                                           PosFromCase{"na", "banana", 4, 5},        // multi-character separator
                                           PosFromCase{"ana", "banana", 3, 4},       // overlapping occurrences
                                           PosFromCase{"nan", "banana", 4, 0},       // would run past the end
                                           PosFromCase{" ", "", 1, 0},               // empty text
                                           PosFromCase{"ü", "grün.mid", 1, 3}));     // non-ASCII text

// One row checks LastPos, BeforeLast and AfterLast on the same input, so the three must agree.
struct SplitCase {
    const char* separator;
    const char* text;
    int lastPos;
    const char* beforeLast;
    const char* afterLast;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << "'" << c.separator << "' in '" << c.text << "'"; }

class StringManagerLast : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StringManagerLast, SplitsAtTheLastOccurrence) {
    const SplitCase& c = GetParam();
    const QString separator = QString::fromUtf8(c.separator);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(StringManager.LastPos(separator, text), c.lastPos);
    EXPECT_EQ(StringManager.BeforeLast(separator, text), QString::fromUtf8(c.beforeLast));
    EXPECT_EQ(StringManager.AfterLast(separator, text), QString::fromUtf8(c.afterLast));
}

// Worked row: in /music/song.mid the last dot is at 12, so BeforeLast keeps the 11 characters
// before it and AfterLast the 3 after. For aa in aaa the last occurrence begins at 2, leaving a
// before it and nothing after.
INSTANTIATE_TEST_SUITE_P(
    StringManager, StringManagerLast,
    ::testing::Values(SplitCase{".", "/music/song.mid", 12, "/music/song", "mid"},
                      SplitCase{".", "/my.dir/song", 4, "/my", "dir/song"},       // dot only in the folder
                      SplitCase{".", "a.mid.txt", 6, "a.mid", "txt"},
                      SplitCase{".", "noext", 0, "noext", ""},                    // none: whole text / empty
                      SplitCase{".", "trailing.", 9, "trailing", ""},
                      SplitCase{".", ".hidden", 1, "", "hidden"},
                      SplitCase{"", "a.b", 0, "a.b", ""},                         // empty separator occurs nowhere
                      SplitCase{"aa", "aaa", 2, "a", ""},                         // the occurrence that begins last
                      SplitCase{"/", "/a/b/c", 5, "/a/b", "c"},
                      SplitCase{"M", "song.mid", 0, "song.mid", ""}));            // letter case matters

// BeforeFirst takes the same start as PosFrom and cuts before the occurrence that PosFrom finds.
struct BeforeFirstCase {
    const char* separator;
    const char* text;
    int start;
    const char* expected;
};

void PrintTo(const BeforeFirstCase& c, std::ostream* os) {
    *os << "BeforeFirst('" << c.separator << "', '" << c.text << "', " << c.start << ")";
}

class StringManagerBeforeFirst : public ::testing::TestWithParam<BeforeFirstCase> {};

TEST_P(StringManagerBeforeFirst, TakesTheTextBeforeTheOccurrencePosFromFinds) {
    const BeforeFirstCase& c = GetParam();
    EXPECT_EQ(StringManager.BeforeFirst(QString::fromUtf8(c.separator), QString::fromUtf8(c.text), c.start),
              QString::fromUtf8(c.expected));
}

// Worked row: in a b c from start 3 the first blank is at 4, so the result is a b. With no match,
// including an empty separator or a start past the end, the whole text comes back.
INSTANTIATE_TEST_SUITE_P(StringManager, StringManagerBeforeFirst,
                         ::testing::Values(BeforeFirstCase{" ", "44100 Hz", 1, "44100"},
                                           BeforeFirstCase{" ", "128 Kbps", 1, "128"},
                                           BeforeFirstCase{" ", "3", 1, "3"},                 // no blank: whole text
                                           BeforeFirstCase{" ", "", 1, ""},
                                           BeforeFirstCase{" ", "a b c", 3, "a b"},          // search starts at 3
                                           BeforeFirstCase{" ", "a b", 9, "a b"},            // start past the end
                                           BeforeFirstCase{"", "a b", 1, "a b"}));

// The results are thrown away: the test checks only that the text and separator keep their values
// afterwards.
TEST(StringManagerInputs, AreNeverChanged) {
    const QString separator = QStringLiteral(".");
    QString text = QStringLiteral("song.mid");
    const QString copy = text;
    StringManager.BeforeLast(separator, text);
    StringManager.AfterLast(separator, text);
    StringManager.BeforeFirst(separator, text, 1);
    EXPECT_EQ(text, copy);
    EXPECT_EQ(separator, QStringLiteral("."));
}

}  // namespace
