// Whether the program may keep its files in a folder. An installed copy's
// folder belongs to the system; the user's own folders take its files then.
#pragma once

#include <QString>

// True when the system's access check allows creating files in `folder`.
// For root too it says no on a read-only file system or in /proc/self.
bool FolderWritable(const QString& folder);
