// The soundfont in use.
#pragma once

#include <QString>
#include <cstdint>

#include "engine/audio_engine.h"

struct SoundfontState {
    uint32_t CurrentFont = 0;
    BASS_MIDI_FONT DefaultFontSpec{0, 0, 0};  // what every new stream plays with
    QString FontFile;
};
