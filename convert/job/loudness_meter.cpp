/*
 * Measures rendered 16-bit audio with libebur128 in integrated and true-peak modes, and turns the
 * result into a gain. Add is fed the frames as they render; Integrated and TruePeak are read once
 * all audio is in, and LoudnessGain joins them.
 */
#include "convert/job/loudness_meter.h"

#include <algorithm>
#include <cmath>

double LoudnessGain(double integratedLufs, double truePeak, double targetLufs) {
    if (!std::isfinite(integratedLufs) || !(truePeak > 0)) return 1.0;
    const double toTarget = std::pow(10.0, (targetLufs - integratedLufs) / 20.0);
    // Target -16, measured -20, peak 0.7: toTarget is 1.585, toCeiling 0.891 / 0.7 = 1.273, so
    // 1.273 is returned.
    const double toCeiling = std::pow(10.0, kTruePeakCeilingDb / 20.0) / truePeak;
    return std::min(toTarget, toCeiling);
}

// libebur128's destroy takes the pointer's address.
void LoudnessMeter::Free::operator()(ebur128_state* state) const { ebur128_destroy(&state); }

LoudnessMeter::LoudnessMeter(uint32_t rate, uint32_t channels)
    : state_(ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)), channels_(channels) {}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Add(const int16_t* frames, uint32_t count, double level) {
    if (!state_ || !count) return;
    scaled_.resize(size_t(count) * channels_);
    // Dividing by 32768 brings samples to about ±1, and by `level` undoes the render gain: at 0.5
    // the samples are doubled back.
    const double factor = 1.0 / (32768.0 * level);
    for (size_t i = 0; i < scaled_.size(); ++i) scaled_[i] = frames[i] * factor;
    ebur128_add_frames_double(state_.get(), scaled_.data(), count);
}

double LoudnessMeter::Integrated() const {
    double lufs = -HUGE_VAL;
    if (!state_ || ebur128_loudness_global(state_.get(), &lufs) != EBUR128_SUCCESS) return -HUGE_VAL;
    return lufs;
}

double LoudnessMeter::TruePeak() const {
    double peak = 0;
    // Without a state the peak stays 0; a channel whose peak cannot be read is skipped.
    for (uint32_t c = 0; state_ && c < channels_; ++c) {
        double channelPeak = 0;
        if (ebur128_true_peak(state_.get(), c, &channelPeak) == EBUR128_SUCCESS) peak = std::max(peak, channelPeak);
    }
    return peak;
}
