// The player's tempo percentage applied to the previewed song while it
// plays: the engine calls the tempo sync at each tempo event of the song,
// and the sync replaces that tempo by the scaled one.
#pragma once

#include <cstdint>

// tempo × TempoFactor, rounded to the nearest integer (halves to even).
uint32_t ScaledTempo(int32_t tempo);

// Sync callback (BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO)
// for MainStream. It records the song's own tempo in BaseTempo and sends the
// scaled one on channel 0.
void TempoSync(uint32_t sync, uint32_t channel, uint32_t data, void* user);
