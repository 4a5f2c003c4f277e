// The preview player's stream and the song loaded into it. The stream handle
// is compared with the one an end sync reports, which the engine raises on
// its playback thread: it is an atomic (32 bits, read and written whole).
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

struct PreviewState {
    std::atomic<uint32_t> MainStream{0};
    QString PreviewFile;
    int32_t PreviewLengthMs = 0;  // at the song's own tempo
    QString PreviewLengthText;    // the length at the tempo set, as the status bar shows it
};
