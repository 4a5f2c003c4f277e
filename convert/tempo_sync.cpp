/*
 * Scales each tempo event of MainStream by the shared TempoFactor as it plays, keeping the
 * unscaled tempo in BaseTempo.
 */
#include "convert/tempo_sync.h"

#include "app/shared_state.h"
#include "convert/job/conversion_job.h"
#include "engine/audio_engine.h"

uint32_t ScaledTempo(int32_t tempo) { return ScaledTempo(uint32_t(tempo), TempoFactor.load()); }

void TempoSync(uint32_t, uint32_t, uint32_t, void*) {
    const uint32_t tempo = BASS_MIDI_StreamGetEvent(MainStream, 0, MIDI_EVENT_TEMPO);
    // No tempo could be read: everything stays as it was.
    if (tempo == BASS_FAILED32) return;
    BaseTempo = int32_t(tempo);
    BASS_MIDI_StreamEvent(MainStream, 0, MIDI_EVENT_TEMPO, ScaledTempo(int32_t(tempo)));
}
