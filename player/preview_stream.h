// The preview stream and the player's two time scales: stream time, the song
// at its own tempo as the engine counts it, and bar time, whole seconds at
// the tempo the user set. Bar time = stream time × the tempo factor, which
// the engine applies to the stream itself.
#pragma once

#include <QString>
#include <cstdint>

// Positions `stream` at `barSeconds` of bar time; the engine plays on at
// the scaled tempo in force at the new place.
void PositionPreviewAt(uint32_t stream, int barSeconds, float tempoFactor);
// The tempo `stream` plays at now, e.g. "120 bpm"; "0 bpm" when it cannot be read.
QString BpmText(uint32_t stream);
// A length at the song's own tempo, at `tempoFactor`: the total the status bar shows.
int32_t ScaledPreviewLengthMs(int32_t lengthMs, float tempoFactor);
