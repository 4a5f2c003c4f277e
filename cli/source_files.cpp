/*
 * Turns command-line inputs into SourceFiles. A folder is walked, into subfolders when recursive
 * is set, for names IsMidiFileName accepts. A plain file is taken whatever its name, and anything
 * else goes into missing with a reason. A set drops a path met again, keeping its first place.
 */
#include "cli/source_files.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "sources/midi_file_name.h"

SourceFiles CollectSourceFiles(const QStringList& inputs, bool recursive) {
    SourceFiles sources;
    QSet<QString> seen;
    auto add = [&](const QString& path) {
        if (!seen.contains(path)) {
            seen.insert(path);
            sources.files << path;
        }
    };
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(info.absoluteFilePath(), QDir::Files,
                            recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext()) {
                const QString path = it.next();
                if (IsMidiFileName(path)) found << path;
            }
            // QDirIterator gives no fixed order; sorting makes a folder's files come out the same
            // on each run.
            std::sort(found.begin(), found.end());
            // Cleaned paths let the same file named with "." or ".." segments compare equal in the
            // set.
            for (const QString& path : found) add(QDir::cleanPath(path));
        } else if (info.isFile()) {
            add(QDir::cleanPath(info.absoluteFilePath()));
        } else {
            sources.missing.append({input, info.exists() ? QStringLiteral("not a file or folder")
                                                         : QStringLiteral("no such file or folder")});
        }
    }
    return sources;
}
