// Where settings.dat is kept. Beside the program, one file for everyone who
// uses that copy; but an installed program's folder cannot be written by its
// users, and settings saved there would be lost at every close. Then the
// file is the user's own, in $XDG_CONFIG_HOME/tonvale/, and a file in the
// program folder still serves until the user's file exists.
#pragma once

#include <QString>

// $XDG_CONFIG_HOME/tonvale/settings.dat (~/.config by default).
QString UserSettingsFile();

// `programFolder` ends in a separator.
QString SettingsFileToWrite(const QString& programFolder);
QString SettingsFileToRead(const QString& programFolder);
