// Writes a whole file so that readers see either the old or the new
// contents, never a part: the bytes go to a temporary file beside it, which
// then takes the file's name.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const QString& path, const QString& reason);
};

// Creates the file's folder when it is missing. Raises FileWriteError, and
// leaves an earlier file as it was, when anything fails.
void ReplaceFile(const QString& path, const QByteArray& contents);
