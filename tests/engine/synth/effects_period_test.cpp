// After how many frames the reverb's and chorus's modulation repeats: the
// segments of a conversion start their pre-roll in step with it.
#include <gtest/gtest.h>

#include <memory>

#include "synth/fluid_settings.h"

namespace {

struct PeriodCase {
    double rate;
    double chorusHz;
    uint64_t frames;  // 0: not a whole number of frames
};

TEST(EffectsPeriod, IsTheCommonPeriodOfReverbAndChorus) {
    for (const PeriodCase& c : {PeriodCase{44100, 0.3, 441000}, PeriodCase{48000, 0.3, 480000},
                                PeriodCase{44100, 0.7, 441000}, PeriodCase{22050, 2.0, 22050},
                                PeriodCase{44100, 0.37, 0}}) {
        std::unique_ptr<fluid_synth_t, engine::FluidSynthDeleter> synth(engine::NewSynth(c.rate));
        ASSERT_NE(synth, nullptr);
        ASSERT_EQ(fluid_synth_set_chorus_group_speed(synth.get(), -1, c.chorusHz), FLUID_OK);
        EXPECT_EQ(engine::EffectsPeriodFrames(synth.get()), c.frames) << c.rate << " Hz, chorus " << c.chorusHz << " Hz";
    }
}

}  // namespace
