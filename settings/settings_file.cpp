// The settings file: the states of the main window's saved controls, one
// line "name=value" each, sorted, scrambled, followed by one plain CR LF.
#include <QFile>
#include <algorithm>
#include <iterator>

#include "app/main_window.h"
#include "settings/replace_file.h"
#include "settings/saved_controls.h"
#include "settings/settings_location.h"
#include "settings/settings_text.h"

namespace {

// Controls newer than the first settings files: a file written before them
// has no line for them, and they keep their design state while the
// controls after them are restored as usual.
const char* const kControlsAddedLater[] = {"ComboBox11", "RadioButton13", "RadioButton14", "RadioButton15",
                                           "RadioButton16", "ComboBox12", "CheckBox5"};

bool MissingLaterControl(const SortedStringList& lines, const QString& name) {
    if (std::find(std::begin(kControlsAddedLater), std::end(kControlsAddedLater), name) ==
        std::end(kControlsAddedLater))
        return false;
    for (const QString& line : lines)
        if (line.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) return false;
    return true;
}

class SettingsReadError : public std::runtime_error {
public:
    explicit SettingsReadError(const QString& path)
        : std::runtime_error(("Cannot read " + path).toStdString()) {}
};

}  // namespace

void TForm1::SaveSettings() {
    settings.SettingsLines.Clear();
    for (const SavedControl& saved : SavedControls(*PageControl1))
        settings.SettingsLines.Add(saved.control->objectName() + QLatin1Char('=') + ValueText(saved));
    ReplaceFile(SettingsFileToWrite(paths.AppDir), ComposeSettingsText(settings.SettingsLines.Strings()));
}

void TForm1::LoadSettings() {
    const QString path = SettingsFileToRead(paths.AppDir);
    if (!QFile::exists(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw SettingsReadError(path);
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) throw SettingsReadError(path);

    settings.SettingsLines.Clear();
    for (const QString& line : ParseSettingsText(contents)) settings.SettingsLines.Add(line);

    // A value that cannot be read ends the loading here: the controls after
    // this one keep their design state.
    for (const SavedControl& saved : SavedControls(*PageControl1)) {
        const QString name = saved.control->objectName();
        if (MissingLaterControl(settings.SettingsLines, name)) continue;
        RestoreValue(saved, SettingsValueOf(settings.SettingsLines, name));
    }
}
