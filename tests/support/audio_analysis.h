// Measurements of rendered audio for tests: level, pitch and how the level
// develops over time. Samples are mono floats at a given rate.
#pragma once

#include <cstddef>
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

}  // namespace testsupport
