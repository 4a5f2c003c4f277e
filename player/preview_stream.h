// The preview stream and the player's two time scales: stream time, the song
// at its own tempo as the engine counts it, and bar time, whole seconds at
// the tempo the user set. Bar time = stream time × TempoFactor.
#pragma once

#include <QString>
#include <cstdint>

// Positions MainStream at `barSeconds` of bar time. A jump lands where the
// song may have another tempo: that tempo becomes BaseTempo, so that what
// is sent next scales the tempo in force at the new place.
void PositionPreviewAt(int barSeconds);
// Sends BaseTempo × TempoFactor on channel 0 of MainStream.
void SendScaledTempo();
// The tempo MainStream plays at now, e.g. "120 bpm"; "0 bpm" when it cannot be read.
QString BpmText();
// PreviewLengthMs at the current tempo: the total the status bar shows.
int32_t ScaledPreviewLengthMs();
