// The settings file: the states of the main window's saved controls, one
// line "name=value" each, sorted, scrambled, followed by one plain CR LF.
#include <QFile>

#include "app/main_window.h"
#include "app/shared_state.h"
#include "settings/replace_file.h"
#include "settings/saved_controls.h"
#include "settings/scramble.h"
#include "settings/settings_location.h"

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

class SettingsReadError : public std::runtime_error {
public:
    explicit SettingsReadError(const QString& path)
        : std::runtime_error(("Cannot read " + path).toStdString()) {}
};

// The text after "name=" in the first line whose name matches, letter case
// aside; empty when no line has the name.
QString ValueOf(const QString& name) {
    for (const QString& line : SettingsLines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QStringView lineName = equals < 0 ? QStringView(line) : QStringView(line).left(equals);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0) return equals < 0 ? QString() : line.mid(equals + 1);
    }
    return {};
}

}  // namespace

void TForm1::SaveSettings() {
    SettingsLines.Clear();
    for (const SavedControl& saved : SavedControls(*PageControl1))
        SettingsLines.Add(saved.control->objectName() + QLatin1Char('=') + ValueText(saved));
    QByteArray text;
    for (const QString& line : SettingsLines) text += line.toUtf8() + LineEnd;
    ReplaceFile(SettingsFileToWrite(AppDir), ScrambleText(text, SettingsScrambleOffset) + LineEnd);
}

void TForm1::LoadSettings() {
    const QString path = SettingsFileToRead(AppDir);
    if (!QFile::exists(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw SettingsReadError(path);
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) throw SettingsReadError(path);
    if (contents.endsWith(LineEnd)) contents.chop(LineEnd.size());
    const QString text = QString::fromUtf8(ScrambleText(contents, uint8_t(256 - SettingsScrambleOffset)));

    SettingsLines.Clear();
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The last line's end leaves an empty piece behind it.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& line : lines) SettingsLines.Add(line);

    // A value that cannot be read ends the loading here: the controls after
    // this one keep their design state.
    for (const SavedControl& saved : SavedControls(*PageControl1))
        RestoreValue(saved, ValueOf(saved.control->objectName()));
}
