// How many workers render a song in segments, and how long the segments are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "midi/segment_plan.h"

namespace {

class SegmentPlanTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"TONVALE_RENDER_WORKERS", "TONVALE_SEGMENT_SECONDS", "TONVALE_PREROLL_SECONDS"})
            unsetenv(name);
    }
    static uint32_t Cores() { return std::max(1u, std::thread::hardware_concurrency()); }
};

TEST_F(SegmentPlanTest, EveryCoreUnlessAnExternalEncoderNeedsOne) {
    EXPECT_EQ(engine::PlanSegments(44100, false).workers, Cores());
    EXPECT_EQ(engine::PlanSegments(44100, true).workers, std::max(1u, Cores() - 1));
}

TEST_F(SegmentPlanTest, TheEnvironmentForcesTheCountAndLengths) {
    setenv("TONVALE_RENDER_WORKERS", "5", 1);
    setenv("TONVALE_SEGMENT_SECONDS", "2", 1);
    setenv("TONVALE_PREROLL_SECONDS", "0.5", 1);
    const engine::SegmentPlan plan = engine::PlanSegments(48000, true);
    EXPECT_EQ(plan.workers, 5u);
    EXPECT_EQ(plan.segmentFrames, 96000u);
    EXPECT_EQ(plan.prerollFrames, 24000u);
    setenv("TONVALE_RENDER_WORKERS", "1", 1);
    EXPECT_EQ(engine::PlanSegments(48000, false).workers, 1u);
}

TEST_F(SegmentPlanTest, UnusableValuesAreIgnored) {
    for (const char* text : {"0", "-3", "many", "2x", ""}) {
        setenv("TONVALE_RENDER_WORKERS", text, 1);
        setenv("TONVALE_SEGMENT_SECONDS", text, 1);
        const engine::SegmentPlan plan = engine::PlanSegments(44100, false);
        EXPECT_EQ(plan.workers, Cores()) << text;
        EXPECT_GT(plan.segmentFrames, plan.prerollFrames) << text;
    }
}

}  // namespace
