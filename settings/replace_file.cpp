/*
 * Replaces a file through QSaveFile, creating its folder first, and turns each failure into a
 * FileWriteError that carries Qt's reason.
 */
#include "settings/replace_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

FileWriteError::FileWriteError(const QString& path, const QString& reason)
    : std::runtime_error(("Cannot write " + path + ": " + reason).toStdString()) {}

void ReplaceFile(const QString& path, const QByteArray& contents) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) throw FileWriteError(path, QStringLiteral("no folder"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw FileWriteError(path, file.errorString());
    // A short write cancels the save before the throw, so the earlier file is left in place.
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        throw FileWriteError(path, file.errorString());
    }
    if (!file.commit()) throw FileWriteError(path, file.errorString());
}
