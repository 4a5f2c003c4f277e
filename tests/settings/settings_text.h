// The settings file as a test writes and reads it, done by hand here rather
// than with the program's code: lines joined by CR LF, every byte shifted by
// the program's offset, then one plain CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>
#include <utility>
#include <vector>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace apptest {

QByteArray SettingsFileBytes(const QStringList& lines);
// The lines of a file's bytes; fails the test when the plain CR LF is missing.
QStringList SettingsFileLines(const QByteArray& bytes);

bool WriteSettingsFile(const QString& path, const QStringList& lines);
QStringList ReadSettingsFile(const QString& path);

// The 28 lines a first run writes when nothing was changed, in file order.
QStringList DefaultSettingsLines();
// The default lines as a file written before the FLAC, Opus and loudness
// controls existed holds them (28 lines).
QStringList SettingsLinesBeforeFlacAndOpus();

// The default lines with some values changed; a change whose value is a null
// QString removes that control's line.
QStringList DefaultSettingsWith(const std::vector<std::pair<QString, QString>>& changes);

}  // namespace apptest
