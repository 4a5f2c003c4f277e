/*
 * Converts between settings lines and file bytes: composing ends each line with CR LF, scrambles
 * the whole, then adds one unscrambled CR LF; parsing strips that trailer, unscrambles with the
 * complementary offset and splits on CR LF.
 */
#include "settings/settings_text.h"

#include "app/text/sorted_string_list.h"
#include "settings/scramble.h"

namespace {
const QByteArray LineEnd = QByteArrayLiteral("\r\n");
}  // namespace

QStringList ParseSettingsText(const QByteArray& contents) {
    QByteArray scrambled = contents;
    if (scrambled.endsWith(LineEnd)) scrambled.chop(LineEnd.size());
    // 256 minus the offset, as a uint8_t, undoes the write's shift modulo 256.
    const QString text = QString::fromUtf8(ScrambleText(scrambled, uint8_t(256 - SettingsScrambleOffset)));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The last line's end leaves an empty piece behind it.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray ComposeSettingsText(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) text += line.toUtf8() + LineEnd;
    return ScrambleText(text, SettingsScrambleOffset) + LineEnd;
}

QString SettingsValueOf(const SortedStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line with no '=' counts as a name alone and, when it matches, gives an empty value.
        const QStringView lineName = equals < 0 ? QStringView(line) : QStringView(line).left(equals);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0) return equals < 0 ? QString() : line.mid(equals + 1);
    }
    return {};
}
