// Synthesizers that load the same font file share its sample data
// (FluidSynth's sample cache): the workers that render a song in segments
// each load the font, and must not each hold its samples.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "synth/fluid_settings.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"

namespace {

// Resident memory of this process in bytes.
long ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kilobytes = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kilobytes;
            break;
        }
    }
    return kilobytes * 1024;
}

using Synth = std::unique_ptr<fluid_synth_t, engine::FluidSynthDeleter>;

// A synthesizer as the engine makes them, sounding a note of the font so
// that its samples are loaded.
Synth Sounding(const std::string& font) {
    Synth synth(engine::NewSynth(44100));
    EXPECT_NE(fluid_synth_sfload(synth.get(), font.c_str(), 1), FLUID_FAILED);
    fluid_synth_noteon(synth.get(), 0, 69, 100);
    std::vector<int16_t> block(2 * 4096);
    engine::RenderInt16(synth.get(), block.data(), 4096);
    return synth;
}

// What four more synthesizers sounding `font` add to the process.
long GrowthOfFourMore(const std::string& font) {
    std::vector<Synth> synths;
    synths.push_back(Sounding(font));
    const long withOne = ResidentBytes();
    for (int i = 0; i < 4; ++i) synths.push_back(Sounding(font));
    return ResidentBytes() - withOne;
}

TEST(SampleSharing, SynthesizersLoadingOneFontHoldItsSamplesOnce) {
    testsupport::ScratchFolder folder("tonvale-sharing");
    const std::string small = folder.Path("small.sf2");
    ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(small));
    // One sample of 120 s: 10.6 MB.
    testsupport::SineSample sine;
    sine.seconds = 120;
    const std::string big = folder.Path("big.sf2");
    ASSERT_TRUE(testsupport::Sf2Builder::Standard(sine).WriteSf2(big));
    const long sampleBytes = long(120 * 44100 * 2);

    // Besides what a synthesizer takes anyway, four copies would add 42 MB.
    const long ownSynthesizers = GrowthOfFourMore(small);
    const long withBigSamples = GrowthOfFourMore(big);
    EXPECT_LT(withBigSamples - ownSynthesizers, sampleBytes / 2)
        << ownSynthesizers / 1024 << " KB with a small font, " << withBigSamples / 1024 << " KB with a big one";
}

}  // namespace
