// The developer page's player.
#pragma once

#include <QString>

struct DeveloperState {
    QString DevOpenFile;  // the file opened last
};
