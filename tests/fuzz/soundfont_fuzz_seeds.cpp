// Writes a few small, valid soundfonts into a folder as the starting corpus
// of the soundfont and SF3 fuzzers: the tests' standard font (a melodic
// preset and a drum kit) and a font of several presets with split key
// ranges, each as SF2 and as SF3. Samples are short and their loops a few
// periods long, so that every seed stays within the fuzzers' input size.
#include <cstdio>
#include <string>

#include "tests/support/sf2_builder.h"

using testsupport::SineSample;
using testsupport::Sf2Builder;

namespace {

// 441 Hz at 22050 Hz: one period is exactly 50 frames.
SineSample Short(const std::string& name, double frequency, bool looped) {
    SineSample s;
    s.name = name;
    s.frequency = frequency;
    s.sampleRate = 22050;
    s.seconds = 0.01;
    s.looped = looped;
    return s;
}

bool WriteBoth(const Sf2Builder& font, const std::string& path) {
    return font.WriteSf2(path + ".sf2") && font.WriteSf3(path + ".sf3");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    try {
        Sf2Builder standard = Sf2Builder::Standard(Short("Sine", 441, true));
        standard.SetVorbisQuality(0.0);

        Sf2Builder split;
        const int low = split.AddSample(Short("Low", 220.5, true));
        const int high = split.AddSample(Short("High", 882, false));
        split.AddPreset("Split", 0, 0, {{low, 0, 59}, {high, 60, 127}})
            .AddPreset("Low only", 0, 5, {{low, 21, 40}})
            .AddPreset("Bank 1", 1, 0, {{high, 0, 127}, {low, 0, 127}})
            .SetFontName("Split keys")
            .SetVorbisQuality(0.0);

        if (!WriteBoth(standard, dir + "standard") || !WriteBoth(split, dir + "split")) {
            std::fprintf(stderr, "cannot write the seeds into %s\n", dir.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
