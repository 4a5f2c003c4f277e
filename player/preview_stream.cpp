#include "player/preview_stream.h"

#include <cmath>

#include "app/shared_state.h"
#include "convert/tempo_sync.h"
#include "engine/audio_engine.h"

namespace {
constexpr uint32_t kReadFailed = 0xFFFFFFFF;
constexpr uint64_t kNoValue = ~uint64_t(0);
constexpr double kMicrosecondsPerMinute = 60000000.0;
}  // namespace

void PositionPreviewAt(int barSeconds) {
    const uint64_t barBytes = BASS_ChannelSeconds2Bytes(MainStream, float(barSeconds));
    if (barBytes == kNoValue) return;
    const auto streamBytes = uint64_t(double(barBytes) / double(TempoFactor.load()));
    if (!BASS_ChannelSetPosition(MainStream, streamBytes)) return;
    const uint32_t songTempo = BASS_MIDI_StreamGetEvent(MainStream, 0, MIDI_EVENT_TEMPO);
    if (songTempo != kReadFailed) BaseTempo = int32_t(songTempo);
}

void SendScaledTempo() { BASS_MIDI_StreamEvent(MainStream, 0, MIDI_EVENT_TEMPO, ScaledTempo(BaseTempo)); }

QString BpmText() {
    // A failed read gives 0xFFFFFFFF, which rounds to 0 bpm.
    const uint32_t tempo = BASS_MIDI_StreamGetEvent(MainStream, 0, MIDI_EVENT_TEMPO);
    const double bpm = tempo == 0 ? 0.0 : std::nearbyint(kMicrosecondsPerMinute / double(tempo));
    return QString::number(qint64(bpm)) + QStringLiteral(" bpm");
}

int32_t ScaledPreviewLengthMs() {
    return int32_t(std::nearbyint(double(PreviewLengthMs) * double(TempoFactor.load())));
}
