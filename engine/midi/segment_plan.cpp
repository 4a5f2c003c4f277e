#include "midi/segment_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace engine {

namespace {

// Long segments keep the pre-roll's share of the work small; each holds
// about 176 KB per second of audio while it waits for its turn.
constexpr double kSegmentSeconds = 30.0;
constexpr double kPrerollSeconds = 3.0;
constexpr double kLongestPrerollSeconds = 10.0;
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
    const double segment = PositiveFromEnvironment("TONVALE_SEGMENT_SECONDS", kSegmentSeconds);
    const double preroll = PositiveFromEnvironment("TONVALE_PREROLL_SECONDS", kPrerollSeconds);
    plan.crossfadeFrames = kCrossfadeFrames;
    plan.segmentFrames = std::max(uint32_t(std::lround(segment * rate)), 2 * kCrossfadeFrames);
    plan.prerollFrames = uint32_t(std::lround(preroll * rate));
    plan.longestPrerollFrames = std::max(plan.prerollFrames, uint32_t(std::lround(kLongestPrerollSeconds * rate)));
    return plan;
}

}  // namespace engine
