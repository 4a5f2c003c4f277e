// The settings file's bytes and lines: what reading makes of any bytes a
// damaged or hand-edited file holds, and that writing is its inverse.
#include "settings/settings_text.h"

#include <gtest/gtest.h>

#include "settings/scramble.h"
#include "tests/settings/settings_text.h"

namespace {

// Shifts the bytes without adding the plain CR LF, so cases can build files that the writer would
// never produce.
QByteArray Scrambled(const QByteArray& text) { return ScrambleText(text, SettingsScrambleOffset); }
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// Each case's bytes go through ParseSettingsText, the program's own reader, which must not reject
// any of them.
TEST(SettingsText, ReadsLinesFromAnyBytes) {
    const QStringList twoLines = {QStringLiteral("A=1"), QStringLiteral("b=x y")};
    // Each case holds a name for the failure trace, the file's bytes, and the lines expected from
    // them.
    const struct {
        const char* name;
        QByteArray contents;
        QStringList lines;
    } cases[] = {
        {"as written", apptest::SettingsFileBytes(twoLines), twoLines},
        {"empty file", QByteArray(), {}},
        {"only the plain line end", LineEnd, {}},
        {"without the plain line end", apptest::SettingsFileBytes(twoLines).chopped(2), twoLines},
        {"last line without its line end", Scrambled("A=1\r\nb=x y") + LineEnd, twoLines},
        {"an empty line in the middle stays", Scrambled("A=1\r\n\r\nB=2\r\n") + LineEnd,
         {QStringLiteral("A=1"), QString(), QStringLiteral("B=2")}},
        {"a lone CR or LF stays in its line", Scrambled("A=1\rB\n=2\r\n") + LineEnd, {QStringLiteral("A=1\rB\n=2")}},
        {"bytes that are not UTF-8", Scrambled("A=\xff\xfe\r\n") + LineEnd, {QStringLiteral("A=\uFFFD\uFFFD")}},
        // Unscrambled, a plain CR LF is the bytes C0 BD, which are not UTF-8.
        {"a plain line end inside does not end a line", Scrambled("A=1") + LineEnd + Scrambled("B=2\r\n") + LineEnd,
         {QStringLiteral("A=1\uFFFD\uFFFDB=2")}},
    };
    for (const auto& c : cases) {
        // Puts the case name into the message of any failure inside this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSettingsText(c.contents), c.lines);
    }
}

TEST(SettingsText, WritingIsTheInverseOfReading) {
    // The lines include non-ASCII text, an empty line, a line without '=', and one ending in a
    // lone CR. Each must survive a round trip.
    const QStringList lines = {QStringLiteral("Edit1=/tmp/Müsik/日本語"), QString(), QStringLiteral("no equals"),
                               QStringLiteral("Edit3=lame --preset \"x\"\r")};
    // ComposeSettingsText must produce exactly the bytes that the test helper builds by hand.
    EXPECT_EQ(ComposeSettingsText(lines), apptest::SettingsFileBytes(lines));
    EXPECT_EQ(ParseSettingsText(ComposeSettingsText(lines)), lines);
}

}  // namespace
