// A song's playing length, measured by the engine, and its text.
#pragma once

#include <QString>
#include <cstdint>

// A MIDI file's playing length in whole seconds, as milliseconds; -1 when
// the engine cannot open it.
int32_t MidiLengthMs(const QString& path);
// "nn:ss", or "hh:nn:ss" from one hour on, with the locale's time
// separator; "--:--" for a negative (unknown) length.
QString FormatMs(int32_t ms);
