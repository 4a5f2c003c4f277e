// The working copy of the MIDI file being played or converted.
#pragma once

#include <QString>

// Copies the source byte for byte to `tempMidiFile`, replacing what was there.
// Raises ConversionFailure when the source cannot be read (or is too large to
// be a MIDI file) or the working file cannot be written.
void CopyToTempMidi(const QString& sourcePath, const QString& tempMidiFile);
