#include "midi/segment_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace engine {

namespace {

// Long segments keep the pre-roll's share of the work small (about 6 % at
// 60 s on a 10-minute General MIDI song); each holds about 176 KB per second
// of audio while it waits for its turn.
constexpr double kSegmentSeconds = 60.0;
// Releases and the reverb of notes from before it have died away by then
// (a crash cymbal is 55 dB down after 3 s).
constexpr double kPrerollSeconds = 3.0;
// Songs shorter than two segments of this length are rendered in order.
constexpr double kShortestSegmentSeconds = 15.0;
constexpr double kLongestPrerollSeconds = 10.0;
constexpr double kLongerShare = 0.25;
constexpr uint32_t kCrossfadeFrames = 256;
constexpr long kMostWorkers = 64;

// A positive number from the environment, or `fallback`.
double PositiveFromEnvironment(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return (*end == '\0' && std::isfinite(value) && value > 0) ? value : fallback;
}

}  // namespace

SegmentPlan PlanSegments(uint32_t rate, bool externalEncoderRunning) {
    SegmentPlan plan;
    const long cores = std::max(1L, long(std::thread::hardware_concurrency()));
    const double forced = PositiveFromEnvironment("TONVALE_RENDER_WORKERS", 0);
    const long workers = forced >= 1 ? long(forced) : cores - (externalEncoderRunning ? 1 : 0);
    plan.workers = uint32_t(std::clamp(workers, 1L, kMostWorkers));
    const double segment = PositiveFromEnvironment("TONVALE_SEGMENT_SECONDS", 0);
    plan.fitToSong = segment == 0;
    const double preroll = PositiveFromEnvironment("TONVALE_PREROLL_SECONDS", kPrerollSeconds);
    plan.crossfadeFrames = kCrossfadeFrames;
    plan.segmentFrames =
        std::max(uint32_t(std::lround((plan.fitToSong ? kSegmentSeconds : segment) * rate)), 2 * kCrossfadeFrames);
    plan.shortestSegmentFrames =
        plan.fitToSong ? uint32_t(std::lround(kShortestSegmentSeconds * rate)) : plan.segmentFrames;
    plan.prerollFrames = uint32_t(std::lround(preroll * rate));
    plan.longestPrerollFrames = std::max(plan.prerollFrames, uint32_t(std::lround(kLongestPrerollSeconds * rate)));
    return plan;
}

bool FitSegments(SegmentPlan& plan, double songFrames) {
    if (!plan.fitToSong) return plan.workers >= 2 && songFrames >= 2.0 * plan.segmentFrames;
    // No more workers than segments of the shortest length worth one.
    plan.workers = uint32_t(std::min<double>(plan.workers, std::floor(songFrames / plan.shortestSegmentFrames)));
    if (plan.workers < 2) return false;
    // As many segments for every worker, so none waits on the others at the
    // end. They may run a quarter longer than planned: a song just over a
    // whole number of rounds then gets no extra round of short segments, and
    // so no extra pre-rolls.
    const double perRound = double(plan.workers) * plan.segmentFrames;
    const double rounds = std::max(1.0, std::ceil(songFrames / perRound - kLongerShare));
    const double segments = rounds * plan.workers;
    plan.segmentFrames = uint32_t(std::ceil(songFrames / segments));
    return true;
}

std::vector<uint64_t> SegmentBounds(const SegmentPlan& plan, uint64_t songFrames) {
    std::vector<uint64_t> bounds;
    for (uint64_t start = 0; start < songFrames; start += plan.segmentFrames) bounds.push_back(start);
    bounds.push_back(songFrames);
    return bounds;
}

uint64_t SplitPoint(const SegmentPlan& plan, uint64_t committed, uint64_t end) {
    if (end <= committed) return 0;
    const uint64_t left = end - committed;
    // Less than two pre-rolls left: the new worker would finish no sooner.
    if (left < 2 * uint64_t(std::max(plan.prerollFrames, plan.crossfadeFrames))) return 0;
    return committed + (left + plan.prerollFrames) / 2;
}

}  // namespace engine
