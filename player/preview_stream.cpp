/*
 * Converts between bar seconds and stream bytes, reads the current tempo as beats per minute, and
 * scales a length by the tempo factor.
 */
#include "player/preview_stream.h"

#include <cmath>

#include "engine/audio_engine.h"

namespace {
constexpr uint64_t kNoValue = ~uint64_t(0);
constexpr double kMicrosecondsPerMinute = 60000000.0;
}  // namespace

void PositionPreviewAt(uint32_t stream, int barSeconds, float tempoFactor) {
    const uint64_t barBytes = BASS_ChannelSeconds2Bytes(stream, float(barSeconds));
    if (barBytes == kNoValue) return;
    // Stream time is bar time divided by the factor: bar second 30 at factor 1.5 places the stream
    // at 20 seconds' worth of bytes.
    BASS_ChannelSetPosition(stream, uint64_t(double(barBytes) / double(tempoFactor)));
}

QString BpmText(uint32_t stream) {
    // A failed read gives 0xFFFFFFFF, which rounds to 0 bpm.
    const uint32_t tempo = BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO);
    // The tempo event is in microseconds per quarter note, so 500000 gives 120 bpm.
    const double bpm = tempo == 0 ? 0.0 : std::nearbyint(kMicrosecondsPerMinute / double(tempo));
    return QString::number(qint64(bpm)) + QStringLiteral(" bpm");
}

int32_t ScaledPreviewLengthMs(int32_t lengthMs, float tempoFactor) {
    return int32_t(std::nearbyint(double(lengthMs) * double(tempoFactor)));
}
