// Compares two renderings of one song as the segment tests do, for songs
// too long for a test: a conversion in order and one in segments.
//
//   compare_renders IN_ORDER.wav SEGMENTED.wav SEGMENT_SECONDS
//
// Prints the lengths, the correlation of the 20 ms RMS envelopes, the level
// difference, and at the worst boundary the largest sample step against the
// music's own within half a second. Exits 1 when a file cannot be read.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/audio_analysis.h"
#include "tests/support/wav_reader.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: compare_renders IN_ORDER.wav SEGMENTED.wav SEGMENT_SECONDS\n");
        return 2;
    }
    const auto a = testsupport::ReadWav(argv[1]);
    const auto b = testsupport::ReadWav(argv[2]);
    if (!a || !b || a->channels != 2 || b->channels != 2) {
        std::fprintf(stderr, "compare_renders: two stereo WAV files are needed\n");
        return 1;
    }
    const size_t frames = a->samples.size() / 2;
    std::printf("frames: %zu and %zu\n", frames, b->samples.size() / 2);
    const auto monoA = testsupport::MonoOfStereo(a->samples);
    const auto monoB = testsupport::MonoOfStereo(b->samples);
    const size_t window = size_t(a->rate) / 50;
    std::printf("20 ms envelope correlation: %.5f\n",
                testsupport::Correlation(testsupport::RmsEnvelope(monoA, window), testsupport::RmsEnvelope(monoB, window)));
    std::printf("level difference: %+.3f dB\n", 20 * std::log10(testsupport::Rms(monoB) / testsupport::Rms(monoA)));
    const size_t segment = size_t(std::llround(std::atof(argv[3]) * a->rate));
    double worst = 0;
    for (size_t boundary = segment; segment > 0 && boundary + a->rate < frames; boundary += segment) {
        const int own = testsupport::LargestStep(a->samples, boundary - a->rate / 2, boundary + a->rate / 2);
        const int step = testsupport::LargestStep(b->samples, boundary - 64, boundary + 512);
        worst = std::max(worst, double(step) / std::max(own, 1));
    }
    std::printf("largest step at a boundary / the music's own: %.2f\n", worst);
    return 0;
}
