// Measurements of rendered audio for tests: level, pitch and how the level
// develops over time. Samples are mono floats at a given rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace testsupport {

double Rms(std::span<const float> samples);

// Frequency of the strongest spectral peak (Hann window, zero-padded FFT,
// interpolated between bins); 0 for silence or fewer than 64 samples.
double DominantFrequency(std::span<const float> samples, double sampleRate);

// Frequency from the spacing of rising zero crossings: precise for a single
// clean tone, meaningless for mixtures. 0 when there are fewer than two.
double ZeroCrossingFrequency(std::span<const float> samples, double sampleRate);

// RMS of consecutive windows of `window` samples (a shorter last window is dropped).
std::vector<double> RmsEnvelope(std::span<const float> samples, size_t window);

// Left channel of interleaved stereo.
std::vector<float> LeftChannel(std::span<const float> interleaved);

// Interleaved 16-bit stereo as mono floats in -1..1: (left + right) / 2.
std::vector<float> MonoOfStereo(std::span<const int16_t> stereo);

// Pearson correlation of two series over the length of the shorter one.
double Correlation(std::span<const double> a, std::span<const double> b);

// The largest step between neighbouring samples of either channel of
// interleaved 16-bit stereo in frames [from, to).
int LargestStep(std::span<const int16_t> stereo, size_t from, size_t to);

}  // namespace testsupport
