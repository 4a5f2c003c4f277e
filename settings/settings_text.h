// The bytes of the settings file and its lines, apart from the window and
// the file system: lines "name=value" joined by CR LF, every byte scrambled,
// then one plain CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class SortedStringList;

// The lines of a settings file's contents, in file order. Any bytes read:
// a missing plain CR LF at the end and text that is not UTF-8 are taken as
// they come.
QStringList ParseSettingsText(const QByteArray& contents);

// The contents of a settings file holding these lines.
QByteArray ComposeSettingsText(const QStringList& lines);

// The text after "name=" in the first line whose name matches, letter case
// aside; empty when no line has the name.
QString SettingsValueOf(const SortedStringList& lines, const QString& name);
