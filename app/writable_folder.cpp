#include "app/writable_folder.h"

#include <QFileInfo>

bool FolderWritable(const QString& folder) {
    // QFileInfo asks access(2), which knows read-only mounts; the permission
    // bits alone would say yes to root.
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}
