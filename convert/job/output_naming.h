// Where a conversion writes: the source's file name with its extension
// replaced by the format's, beside the source or in a chosen folder.
#pragma once

#include <QString>

#include "convert/job/output_format.h"

// `folder` empty: the source's own folder. Only the file name loses its
// extension (in /music/my.dir/song the dot belongs to a folder); the new
// one is the format's name in lower case (".wav", ".mp3", ...).
QString OutputPath(const QString& sourcePath, const QString& folder, const QString& formatName);
