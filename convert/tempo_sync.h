// The player's tempo percentage applied to a song while it is rendered: the
// engine calls a tempo sync at each tempo event of the song, and the sync
// replaces that tempo by the scaled one.
#pragma once

#include <cstdint>

// tempo × TempoFactor, rounded to the nearest integer (halves to even).
uint32_t ScaledTempo(int32_t tempo);

// Sync callbacks (BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO)
// for MainStream and for SourceStream. They record the song's own tempo in
// BaseTempo and send the scaled one on channel 0.
void TempoSync(uint32_t sync, uint32_t channel, uint32_t data, void* user);
void SourceTempoSync(uint32_t sync, uint32_t channel, uint32_t data, void* user);
