/*
 * Tries ever shorter forms of the path, each measured with the given font metrics, and returns the
 * first that fits.
 */
#include "convert/path_shortening.h"

#include <QFontMetrics>
#include <QStringList>

QString ShortenPath(const QString& path, const QFontMetrics& metrics, int width) {
    auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
    if (fits(path)) return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A bare file name has no folders to drop and is returned even when too wide.
    if (slash < 0) return path;
    const QString fileName = path.mid(slash + 1);
    const QString root = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    // SkipEmptyParts drops the empty piece before a leading slash and any from doubled slashes.
    const QStringList folders = path.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList steps;
    for (qsizetype dropped = 1; dropped <= folders.size(); ++dropped) {
        QStringList kept = folders.mid(dropped);
        kept.prepend(QStringLiteral("..."));
        kept.append(fileName);
        steps << root + kept.join(QLatin1Char('/'));
    }
    // The root goes as a drive does; a relative path's last step is this already.
    if (!root.isEmpty() && !folders.isEmpty()) steps << QStringLiteral(".../") + fileName;
    for (const QString& shorter : steps)
        if (fits(shorter)) return shorter;
    // Nothing fits: the file name alone, even if it is still too wide.
    return fileName;
}
