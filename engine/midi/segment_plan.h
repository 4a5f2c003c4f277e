// How a decoding MIDI stream read from its start is split for rendering on
// several threads: how many workers, how long each segment is, and how long
// the pre-roll before it that is rendered and thrown away.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

struct SegmentPlan {
    uint32_t workers = 1;  // 1: render in order on the reading thread
    // The planned segment (fitted to a song, up to a quarter longer), and
    // the shortest worth a worker.
    uint32_t segmentFrames = 0;
    uint32_t shortestSegmentFrames = 0;
    // Whether segments may be shortened to share a song out evenly.
    bool fitToSong = true;
    // Long enough for releases and reverb from before it to have died away.
    uint32_t prerollFrames = 0;
    // The pre-roll starts earlier, up to this much before the segment, to
    // play the notes held into the segment from their start: struck again
    // they would start at another phase of their waveform.
    uint32_t longestPrerollFrames = 0;
    // Each segment renders this much beyond its end, blended into the next
    // one's start: the two differ slightly (a struck-again note's phase).
    uint32_t crossfadeFrames = 0;
};

// The plan at `rate` Hz. Workers: all cores, one less while an external
// encoder runs (it needs a core of its own). TONVALE_RENDER_WORKERS forces
// the count (1 renders in order); TONVALE_SEGMENT_SECONDS (exact, not
// fitted to the song) and TONVALE_PREROLL_SECONDS set the lengths (tests
// and benchmarks).
SegmentPlan PlanSegments(uint32_t rate, bool externalEncoderRunning);

// Fits the plan to a song of `songFrames` frames as rendered: no more
// workers than segments worth one, the same number of segments for every
// worker. False when the song is not worth splitting.
bool FitSegments(SegmentPlan& plan, double songFrames);

// Where the planned segments of a song of `songFrames` frames start, and
// `songFrames` last.
std::vector<uint64_t> SegmentBounds(const SegmentPlan& plan, uint64_t songFrames);

// Where a worker with no segment left to start takes over the rest of one
// being rendered, up to `end`, whose worker will not render past
// `committed`: both then end about together, the pre-roll counted. 0 when
// too little is left to be worth a pre-roll.
uint64_t SplitPoint(const SegmentPlan& plan, uint64_t committed, uint64_t end);

}  // namespace engine
