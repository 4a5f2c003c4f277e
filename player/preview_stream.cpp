#include "player/preview_stream.h"

#include <cmath>

#include "app/shared_state.h"
#include "engine/audio_engine.h"

namespace {
constexpr uint64_t kNoValue = ~uint64_t(0);
constexpr double kMicrosecondsPerMinute = 60000000.0;
}  // namespace

void PositionPreviewAt(int barSeconds, float tempoFactor) {
    const uint64_t barBytes = BASS_ChannelSeconds2Bytes(MainStream, float(barSeconds));
    if (barBytes == kNoValue) return;
    BASS_ChannelSetPosition(MainStream, uint64_t(double(barBytes) / double(tempoFactor)));
}

QString BpmText() {
    // A failed read gives 0xFFFFFFFF, which rounds to 0 bpm.
    const uint32_t tempo = BASS_MIDI_StreamGetEvent(MainStream, 0, MIDI_EVENT_TEMPO);
    const double bpm = tempo == 0 ? 0.0 : std::nearbyint(kMicrosecondsPerMinute / double(tempo));
    return QString::number(qint64(bpm)) + QStringLiteral(" bpm");
}

int32_t ScaledPreviewLengthMs(float tempoFactor) {
    return int32_t(std::nearbyint(double(PreviewLengthMs) * double(tempoFactor)));
}
