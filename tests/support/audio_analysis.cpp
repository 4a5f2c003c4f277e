/*
 * Measures rendered test audio: loudness as RMS over the whole input or per window, pitch either
 * from the peak of an FFT spectrum or from rising zero crossings, and helpers that turn
 * interleaved stereo into mono series, correlate two series and find the largest jump between
 * neighbouring samples. DominantFrequency is the only user of the local Fft, and RmsEnvelope
 * reuses Rms on consecutive subspans. The functions keep no state, and input too short to measure
 * gives 0 or an empty vector.
 */
#include "tests/support/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <complex>
#include <numbers>

namespace testsupport {

namespace {

// In-place iterative radix-2 FFT; the size must be a power of two.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Bit-reversal reordering: j holds i with its bits reversed, incremented from the top bit
    // down. For n = 8, i = 1 gives j = 4, so a[1] and a[4] swap. The i < j test swaps each pair
    // only once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Butterflies over blocks of doubling length. w walks the len-th roots of unity by repeated
    // multiplication with step, and the negative angle makes this a forward transform.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

}  // namespace

double Rms(std::span<const float> samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double DominantFrequency(std::span<const float> samples, double sampleRate) {
    const size_t count = samples.size();
    // Fewer than 64 samples give 0. With 64 or more, count - 1 in the Hann window below is never
    // zero.
    if (count < 64) return 0.0;
    double mean = 0.0;
    for (float s : samples) mean += s;
    // The mean is removed before windowing so that a DC offset does not pile up near bin 0.
    mean /= static_cast<double>(count);

    // Padding to at least four times the length makes the bins fine enough
    // for the interpolation below to land within a fraction of a hertz.
    size_t size = 1;
    while (size < count * 4) size <<= 1;
    // size is the smallest power of two that is at least four times count, so 1000 samples give
    // 4096. Entries past count stay zero as padding.
    std::vector<std::complex<double>> spectrum(size);
    for (size_t i = 0; i < count; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                 static_cast<double>(count - 1));
        spectrum[i] = (samples[i] - mean) * hann;
    }
    Fft(spectrum);

    // The window's main lobe spans 2 input-length bins; skip that much of DC.
    const size_t first = 2 * size / count + 1;
    size_t peak = 0;
    double peakMagnitude = 0.0;
    // The search stops at size / 2 - 2, so peak + 1 is still a valid bin. It also stays below the
    // mirrored upper half of a real signal's spectrum.
    for (size_t k = first; k < size / 2 - 1; ++k) {
        const double m = std::abs(spectrum[k]);
        if (m > peakMagnitude) {
            peakMagnitude = m;
            peak = k;
        }
    }
    // peak stays 0 when no bin is above zero, as happens with silence.
    if (peak == 0 || peakMagnitude <= 1e-9) return 0.0;
    // Parabola through the log magnitudes around the peak.
    const double a = std::log(std::abs(spectrum[peak - 1]) + 1e-30);
    const double b = std::log(peakMagnitude);
    const double c = std::log(std::abs(spectrum[peak + 1]) + 1e-30);
    const double denominator = a - 2.0 * b + c;
    // offset is the parabola's vertex measured in bins from peak. A flat triple gives a zero
    // denominator and no shift.
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    // Converts bins to hertz: peak 41 with offset 0, at 44100 Hz and size 4096, gives 41 * 44100 /
    // 4096 ≈ 441.4 Hz.
    return (static_cast<double>(peak) + offset) * sampleRate / static_cast<double>(size);
}

double ZeroCrossingFrequency(std::span<const float> samples, double sampleRate) {
    double first = -1.0;
    double last = -1.0;
    size_t crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const float a = samples[i - 1];
        const float b = samples[i];
        if (a < 0.0f && b >= 0.0f) {
            // Linear interpolation of where the signal crosses zero: a = -0.5 and b = 0.5 give at
            // = i - 1 + 0.5.
            const double at = static_cast<double>(i - 1) + a / static_cast<double>(a - b);
            if (crossings == 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first) return 0.0;
    // crossings - 1 whole periods lie between the first and last crossing. Three crossings at 10,
    // 110 and 210, at 44100 Hz, give 2 * 44100 / 200 = 441 Hz.
    return static_cast<double>(crossings - 1) * sampleRate / (last - first);
}

std::vector<double> RmsEnvelope(std::span<const float> samples, size_t window) {
    std::vector<double> envelope;
    if (window == 0) return envelope;
    // 1000 samples in windows of 300 give three values, and the last 100 samples are dropped.
    for (size_t start = 0; start + window <= samples.size(); start += window)
        envelope.push_back(Rms(samples.subspan(start, window)));
    return envelope;
}

std::vector<float> LeftChannel(std::span<const float> interleaved) {
    std::vector<float> left(interleaved.size() / 2);
    // An odd trailing sample is ignored.
    for (size_t i = 0; i < left.size(); ++i) left[i] = interleaved[2 * i];
    return left;
}

std::vector<float> MonoOfStereo(std::span<const int16_t> stereo) {
    std::vector<float> mono(stereo.size() / 2);
    // Summing both channels and dividing by 65536 averages them and scales by 1/32768. Two
    // full-scale 32767 samples give about 0.99997.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = (float(stereo[2 * i]) + float(stereo[2 * i + 1])) / 65536.0f;
    return mono;
}

double Correlation(std::span<const double> a, std::span<const double> b) {
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
    ma /= double(n), mb /= double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    // Covariance divided by the product of the spreads, so the result lies in -1..1 and ignores
    // any offset or scale of either series.
    return ab / std::sqrt(aa * bb);
}

int LargestStep(std::span<const int16_t> stereo, size_t from, size_t to) {
    int largest = 0;
    // to is clamped to the number of frames, and i starts at 1 or later so that frame i - 1
    // exists. Each frame is compared with the one before it, channel by channel.
    to = std::min(to, stereo.size() / 2);
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
        for (size_t c = 0; c < 2; ++c)
            largest = std::max(largest, std::abs(stereo[2 * i + c] - stereo[2 * (i - 1) + c]));
    return largest;
}

}  // namespace testsupport
