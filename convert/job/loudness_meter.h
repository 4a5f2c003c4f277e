// Even loudness: the song's integrated loudness and true peak (EBU R128,
// measured by libebur128), and the gain that brings it to a target.
#pragma once

#include <ebur128.h>

#include <cstdint>
#include <memory>
#include <vector>

// The loudest a true peak may be after the gain: -1 dBTP.
constexpr double kTruePeakCeilingDb = -1.0;

// The gain (a factor) that scales audio of `integratedLufs` to `targetLufs`,
// lowered further where its true peak (`truePeak`, a factor of full scale)
// would pass kTruePeakCeilingDb. 1 for audio without a measurable loudness
// (silence).
double LoudnessGain(double integratedLufs, double truePeak, double targetLufs);

class LoudnessMeter {
public:
    // Nothing is measured if the measurement cannot be set up; then
    // Integrated reports no loudness.
    LoudnessMeter(uint32_t rate, uint32_t channels);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // `level`: the factor the audio was rendered at, taken back out so that
    // the measurement (and its gates) see the song at its own level.
    void Add(const int16_t* frames, uint32_t count, double level = 1.0);
    // LUFS; -infinity for silence or audio shorter than one 400 ms block.
    double Integrated() const;
    // The largest true peak over all channels, a factor of full scale.
    double TruePeak() const;

private:
    struct Free {
        void operator()(ebur128_state* state) const;
    };
    std::unique_ptr<ebur128_state, Free> state_;
    uint32_t channels_;
    std::vector<double> scaled_;
};
