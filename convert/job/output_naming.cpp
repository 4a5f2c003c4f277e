/*
 * Builds the destination path from the source's file name, an optional folder and a format name.
 */
#include "convert/job/output_naming.h"

QString OutputPath(const QString& sourcePath, const QString& folder, const QString& formatName) {
    const qsizetype slash = sourcePath.lastIndexOf(QLatin1Char('/'));
    // With no slash, lastIndexOf gives -1, so the whole path is the file name and left(0) leaves
    // an empty folder: "song.mid" becomes "song.wav".
    QString stem = sourcePath.mid(slash + 1);
    if (const qsizetype dot = stem.lastIndexOf(QLatin1Char('.')); dot >= 0) stem.truncate(dot);
    QString target = folder.isEmpty() ? sourcePath.left(slash + 1) : folder;
    if (!target.isEmpty() && !target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');
    return target + stem + QLatin1Char('.') + formatName.toLower();
}
