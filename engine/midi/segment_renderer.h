// Renders a song read straight through from its start in time segments on
// worker threads, one FluidSynth synthesizer each, and hands the audio out
// in order. A worker keeps time without sound up to a pre-roll before its
// segment, then restores the controllers and strikes the held notes again,
// renders the pre-roll and throws it away. A worker with no segment left to
// start takes over the second part of one still being rendered. The tempo
// syncs of the stream are not called: the segments scale every tempo event
// by the stream's tempo factor, and the stream checks that its syncs set no
// other tempo.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "midi/midi_sequencer.h"
#include "synth/preset_pinning.h"
#include "midi/segment_plan.h"
#include "synth/fluid_settings.h"
#include "synth/soundfont.h"

namespace engine {

// The frames a song rendered from `sequencer` (at its start) on has, at
// the sequencer's tempo factor.
uint64_t ScaledSongFrames(MidiSequencer sequencer);

class SegmentRenderer {
public:
    struct Setup {
        MidiSequencer start;  // at the song's start, with its tempo factor and transposition
        uint64_t songFrames = 0;  // as rendered from `start`
        // Kept open while the workers may still read samples from it.
        std::shared_ptr<const SoundFont> font;
        float volume = 1.0f;  // the font's
        uint32_t rate = 44100;
        SegmentPlan plan;
        // Pinned in every worker's synthesizer before it starts: no sample
        // is read from the font late.
        std::vector<PresetChoice> presets;
    };

    // Starts the workers once each has made its synthesizer; nullptr when
    // one cannot be made or does not load the font.
    static std::unique_ptr<SegmentRenderer> Start(Setup setup);
    // Stops the workers, dropping whatever they rendered ahead.
    ~SegmentRenderer();
    SegmentRenderer(const SegmentRenderer&) = delete;
    SegmentRenderer& operator=(const SegmentRenderer&) = delete;

    // Copies the song's next `frames` frames to `out`, waiting for them as
    // needed. False when the segments have fewer.
    bool Take(int16_t* out, uint32_t frames);
    // How many times a worker took over the rest of another's segment.
    uint32_t Splits();

private:
    struct Segment {
        uint64_t end = 0;  // moved earlier when another worker takes over the rest
        // Rendered and not yet handed out: the segment and what follows it
        // to blend into the next one, in chunks the reader frees as it goes.
        std::deque<std::vector<int16_t>> chunks;
        uint32_t frontRead = 0;  // frames of the first chunk handed out
        uint64_t rendered = 0;   // frames, counting those handed out
        uint64_t handedOut = 0;
        bool done = false;
        bool final = false;  // the song ends in it
    };
    using Synth = std::unique_ptr<fluid_synth_t, FluidSynthDeleter>;

    explicit SegmentRenderer(Setup setup)
        : setup_(std::move(setup)), bounds_(SegmentBounds(setup_.plan, setup_.songFrames)) {}
    // A synthesizer with the font and the song's instruments loaded, or nullptr.
    Synth MakeSynth() const;
    void Work();
    // With mutex_ held: the start of a segment for a worker to render, taken
    // from the plan or split off one being rendered; false when there is none.
    bool Claim(uint64_t& begin);
    // `synthFrames`: what the synthesizer has rendered since it was made,
    // kept up to date; `effectsPeriod`: its EffectsPeriodFrames.
    void Render(uint64_t begin, fluid_synth_t* synth, uint64_t effectsPeriod, uint64_t& synthFrames);
    // Brings `sequencer` (at the song's start) to where the pre-roll of the
    // segment starting at `begin` starts, and returns that frame.
    uint64_t PrerollStart(uint64_t begin, MidiSequencer& sequencer) const;
    void KeepTime(MidiSequencer& sequencer, uint64_t until) const;
    // Hands out the segment's next `frames` frames, blended over the
    // previous segment's end where they begin it.
    void CopyOut(Segment& s, int16_t* out, uint32_t frames);

    const Setup setup_;
    const std::vector<uint64_t> bounds_;  // the planned segments' starts, and the song's end
    std::vector<std::thread> workers_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    // Workers that have made their synthesizer, and those that could not.
    uint32_t synthsMade_ = 0;
    uint32_t synthsFailed_ = 0;
    std::map<uint64_t, Segment> segments_;  // by start: begun, not yet handed out to their end
    size_t nextPlanned_ = 0;
    uint32_t splits_ = 0;
    uint64_t current_ = 0;  // the start of the segment being handed out
    std::vector<int16_t> tail_;  // the previous segment's audio beyond its end
};

}  // namespace engine
