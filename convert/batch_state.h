// The batch: what it converts, into which format, and what it has begun to
// write. The cancel flag is read by the conversion's thread, so it is an
// atomic (one byte, read and written whole, no lock).
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

#include "app/text/sorted_string_list.h"

struct BatchState {
    SortedStringList ConvertQueue = SortedStringList::Paths();  // source paths of the batch
    SortedStringList CreatedFiles = SortedStringList::Paths();  // destinations the running batch has begun to write
    QString TargetFormat;  // "Wav", "Mp3", "Wma", "Ogg", "Flac" or "Opus"
    uint8_t OverwriteAll = 0;
    std::atomic<uint8_t> CancelRequested{0};
};
