// The MIDI files a command line names: files as given, folders as the MIDI
// files in them.
#pragma once

#include <QPair>
#include <QString>
#include <QStringList>

struct SourceFiles {
    QStringList files;  // absolute, each once, in the order given (a folder's sorted by path)
    QList<QPair<QString, QString>> missing;  // an input that names nothing usable, and why
};

// A file given by name is taken whatever its extension (the user chose it);
// a folder gives its MIDI files, and with `recursive` those of its
// subfolders, symbolic links to folders not followed.
SourceFiles CollectSourceFiles(const QStringList& inputs, bool recursive);
