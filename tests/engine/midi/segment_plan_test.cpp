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

namespace {

struct FitCase {
    uint32_t workers;
    double songSeconds;
    uint32_t fittedWorkers;  // 0: not split
    double segmentSeconds;
};

class SegmentFitting : public ::testing::TestWithParam<FitCase> {};

// Every worker gets as many segments of about a minute (up to 75 s), none shorter than 15 s.
TEST_P(SegmentFitting, SharesTheSongOutEvenly) {
    engine::SegmentPlan plan = engine::PlanSegments(44100, false);
    plan.workers = GetParam().workers;
    const bool split = engine::FitSegments(plan, GetParam().songSeconds * 44100);
    ASSERT_EQ(split, GetParam().fittedWorkers > 0);
    if (!split) return;
    EXPECT_EQ(plan.workers, GetParam().fittedWorkers);
    EXPECT_NEAR(plan.segmentFrames / 44100.0, GetParam().segmentSeconds, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Songs, SegmentFitting,
                         ::testing::Values(FitCase{2, 600, 2, 60}, FitCase{2, 601, 2, 60.1}, FitCase{2, 630, 2, 63},
                                           FitCase{2, 660, 2, 55}, FitCase{2, 210, 2, 52.5},
                                           FitCase{2, 100, 2, 50}, FitCase{2, 29, 0, 0}, FitCase{4, 600, 4, 50},
                                           FitCase{8, 100, 6, 100.0 / 6}, FitCase{3, 45, 3, 15},
                                           FitCase{1, 600, 0, 0}));

TEST(SegmentLength, ForcedIsExactAndNeedsTwoSegments) {
    setenv("TONVALE_SEGMENT_SECONDS", "2", 1);
    setenv("TONVALE_RENDER_WORKERS", "3", 1);
    engine::SegmentPlan plan = engine::PlanSegments(44100, false);
    unsetenv("TONVALE_SEGMENT_SECONDS");
    unsetenv("TONVALE_RENDER_WORKERS");
    EXPECT_TRUE(engine::FitSegments(plan, 5 * 44100));
    EXPECT_EQ(plan.segmentFrames, 2u * 44100);
    EXPECT_EQ(plan.workers, 3u);
    EXPECT_FALSE(engine::FitSegments(plan, 3 * 44100));
}

// The planned segments cover the song to its last frame, the last one shorter.
TEST(SegmentBounds, CoverTheSongToItsEnd) {
    engine::SegmentPlan plan;
    plan.segmentFrames = 100;
    EXPECT_EQ(engine::SegmentBounds(plan, 300), (std::vector<uint64_t>{0, 100, 200, 300}));
    EXPECT_EQ(engine::SegmentBounds(plan, 250), (std::vector<uint64_t>{0, 100, 200, 250}));
}

struct SplitCase {
    uint64_t committed;
    uint64_t end;
    uint64_t split;  // 0: not worth it
};

// The worker taking over pays a pre-roll (here 1000 frames): it gets less
// than half of what is left, so both end together; with under two
// pre-rolls left it would end no sooner.
TEST(SplitPoint, LeavesTheNewWorkerLessByItsPreroll) {
    engine::SegmentPlan plan;
    plan.prerollFrames = 1000;
    plan.crossfadeFrames = 256;
    for (const SplitCase& c : {SplitCase{0, 10000, 5500}, SplitCase{4000, 10000, 7500}, SplitCase{8000, 10000, 9500},
                               SplitCase{8001, 10000, 0}, SplitCase{10000, 10000, 0}, SplitCase{12000, 10000, 0}})
        EXPECT_EQ(engine::SplitPoint(plan, c.committed, c.end), c.split) << c.committed << " of " << c.end;
}

}  // namespace
