// What the next batch converts and into which format, as the Convert button
// or a drop on Quick Convert chose them.
#pragma once

#include <QString>

#include "app/text/sorted_string_list.h"

struct BatchState {
    SortedStringList ConvertQueue = SortedStringList::Paths();  // source paths of the batch
    QString TargetFormat;  // "Wav", "Mp3", "Wma", "Ogg", "Flac" or "Opus"
};
