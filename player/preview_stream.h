// The preview stream and the player's two time scales: stream time, the song
// at its own tempo as the engine counts it, and bar time, whole seconds at
// the tempo the user set. Bar time = stream time × the tempo factor, which
// the engine applies to the stream itself.
#pragma once

#include <QString>
#include <cstdint>

// Positions MainStream at `barSeconds` of bar time; the engine plays on at
// the scaled tempo in force at the new place.
void PositionPreviewAt(int barSeconds, float tempoFactor);
// The tempo MainStream plays at now, e.g. "120 bpm"; "0 bpm" when it cannot be read.
QString BpmText();
// PreviewLengthMs at `tempoFactor`: the total the status bar shows.
int32_t ScaledPreviewLengthMs(float tempoFactor);
