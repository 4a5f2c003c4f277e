/*
 * Picks the settings path: the program folder when it can be written, otherwise the per-user
 * config file, which reading prefers only once it exists.
 */
#include "settings/settings_location.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "app/writable_folder.h"

namespace {
const QString FileName = QStringLiteral("settings.dat");
}

QString UserSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tonvale/") +
           FileName;
}

QString SettingsFileToWrite(const QString& programFolder) {
    return FolderWritable(programFolder) ? programFolder + FileName : UserSettingsFile();
}

QString SettingsFileToRead(const QString& programFolder) {
    if (FolderWritable(programFolder)) return programFolder + FileName;
    const QString userFile = UserSettingsFile();
    // Until the user's file exists, the program folder's file is read even though saving goes
    // elsewhere.
    return QFileInfo::exists(userFile) ? userFile : programFolder + FileName;
}
