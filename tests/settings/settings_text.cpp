/*
 * Builds and reads settings-file bytes by hand for the tests, without using the program's writer.
 * SettingsFileBytes encodes each line as UTF-8 followed by CR LF, shifts every byte by
 * SettingsScrambleOffset, and appends one unshifted CR LF; SettingsFileLines reverses those steps.
 * WriteSettingsFile and ReadSettingsFile wrap this encoding around a file. DefaultSettingsLines,
 * the list the close writes, is the base from which the other two line builders derive.
 */
#include "tests/settings/settings_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "settings/scramble.h"

namespace apptest {

namespace {
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

QByteArray Shifted(QByteArray bytes, int offset) {
    // Adds `offset` to each byte modulo 256, so 0xFF shifted by 1 becomes 0x00. Undoing a shift
    // means passing 256 minus the offset.
    for (char& b : bytes) b = char((uint8_t(b) + offset) & 0xFF);
    return bytes;
}
}  // namespace

QByteArray SettingsFileBytes(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) text += line.toUtf8() + LineEnd;
    return Shifted(text, SettingsScrambleOffset) + LineEnd;
}

QStringList SettingsFileLines(const QByteArray& bytes) {
    EXPECT_TRUE(bytes.endsWith(LineEnd)) << "no plain CR LF at the end";
    // The trailing plain CR LF is cut off before the bytes are shifted back.
    const QByteArray text = Shifted(bytes.left(bytes.size() - LineEnd.size()), 256 - SettingsScrambleOffset);
    // Every line, the last one included, ended with CR LF, so the split leaves one empty element
    // at the end, which is checked and then dropped.
    QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.last(), QString()) << "the last line has no CR LF";
    lines.removeLast();
    return lines;
}

bool WriteSettingsFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    // write() returns -1 on failure, so any count of zero or more is taken as success.
    return file.open(QIODevice::WriteOnly) && file.write(SettingsFileBytes(lines)) >= 0;
}

QStringList ReadSettingsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return SettingsFileLines(file.readAll());
}

QStringList DefaultSettingsLines() {
    // The lines are in the order a close writes them, compared as strings; that is why ComboBox10
    // comes before ComboBox2.
    return {"CheckBox1=-1",     "CheckBox3=0",      "CheckBox4=0",      "CheckBox5=0",      "ComboBox1=0",
            "ComboBox10=1",     "ComboBox11=1",     "ComboBox12=3",     "ComboBox2=1",      "ComboBox3=0",
            "ComboBox5=1",      "ComboBox6=4",      "ComboBox7=1",      "ComboBox8=4",      "ComboBox9=1",
            "Edit1=",           "Edit2=",           "Edit3=Edit3",      "Edit4=3",          "RadioButton1=-1",
            "RadioButton10=0",  "RadioButton11=-1", "RadioButton12=0",  "RadioButton13=-1", "RadioButton14=0",
            "RadioButton15=-1", "RadioButton16=0",  "RadioButton2=0",   "RadioButton3=-1",  "RadioButton4=0",
            "RadioButton5=-1",  "RadioButton6=0",   "RadioButton7=-1",  "RadioButton8=0",   "RadioButton9=-1"};
}

QStringList SettingsLinesBeforeFlacAndOpus() {
    QStringList lines = DefaultSettingsLines();
    lines.removeIf([](const QString& line) {
        // Drops ComboBox11, ComboBox12, RadioButton13 to 16 and CheckBox5, which leaves 28 of the
        // 35 lines.
        static const QRegularExpression added(QStringLiteral("^(ComboBox1[12]|RadioButton1[3-6]|CheckBox5)="));
        return added.match(line).hasMatch();
    });
    return lines;
}

QStringList DefaultSettingsWith(const std::vector<std::pair<QString, QString>>& changes) {
    QStringList lines = DefaultSettingsLines();
    for (const auto& [name, value] : changes) {
        // The match must cover the whole line, and '=' follows the escaped name. So "ComboBox1"
        // finds "ComboBox1=0" and not "ComboBox10=1".
        const qsizetype at = lines.indexOf(QRegularExpression(QRegularExpression::escape(name) + "=.*"));
        // A name with no line fails the test and is skipped.
        EXPECT_GE(at, 0) << name.toStdString();
        if (at < 0) continue;
        // A null value removes the line, while an empty but non-null QString writes "Name=".
        if (value.isNull())
            lines.removeAt(at);
        else
            lines[at] = name + QLatin1Char('=') + value;
    }
    return lines;
}

}  // namespace apptest
