#include "convert/tempo_sync.h"

#include <cmath>

#include "app/shared_state.h"
#include "engine/audio_engine.h"

namespace {

void ScaleSongTempo(uint32_t stream) {
    const uint32_t tempo = BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO);
    if (tempo == BASS_FAILED32) return;
    BaseTempo = int32_t(tempo);
    BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, ScaledTempo(int32_t(tempo)));
}

}  // namespace

uint32_t ScaledTempo(int32_t tempo) { return uint32_t(std::nearbyint(double(tempo) * double(TempoFactor.load()))); }

void TempoSync(uint32_t, uint32_t, uint32_t, void*) { ScaleSongTempo(MainStream); }

void SourceTempoSync(uint32_t, uint32_t, uint32_t, void*) { ScaleSongTempo(SourceStream); }
