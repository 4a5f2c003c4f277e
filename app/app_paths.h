// Where the running program keeps its own files.
#pragma once

#include <QString>

struct AppPaths {
    QString AppDir;        // folder of the executable, ending in a separator
    QString TempMidiFile;  // working copy of the file played or converted, in the run's own folder
};
