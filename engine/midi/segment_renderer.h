// Renders a song read straight through from its start in time segments on
// worker threads, one FluidSynth synthesizer each, and hands the audio out
// in order. A worker keeps time without sound up to a pre-roll before its
// segment, then restores the controllers and strikes the held notes again,
// renders the pre-roll and throws it away. The tempo syncs of the stream are
// not called: the segments scale every tempo event by the constant factor
// the stream was given, which the stream checks against what its syncs did.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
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

// What a tempo sync scaling a song's tempo by `factor` sets:
// nearbyint(tempo × factor), or the song's own tempo when that is out of range.
uint32_t ScaledSongTempo(uint32_t tempo, float factor);

class SegmentRenderer {
public:
    struct Setup {
        MidiSequencer start;  // at the song's start, with its tempo override and transposition
        // Kept open while the workers may still read samples from it.
        std::shared_ptr<const SoundFont> font;
        float gain = 0.2f;
        float tempoFactor = 1.0f;
        uint32_t rate = 44100;
        SegmentPlan plan;
        // Pinned in every worker's synthesizer before it starts: no sample
        // is read from the font late.
        std::vector<PresetChoice> presets;
    };

    // Starts the workers; nullptr when their synthesizers cannot be made or
    // do not load the font.
    static std::unique_ptr<SegmentRenderer> Start(Setup setup);
    // Stops the workers, dropping whatever they rendered ahead.
    ~SegmentRenderer();
    SegmentRenderer(const SegmentRenderer&) = delete;
    SegmentRenderer& operator=(const SegmentRenderer&) = delete;

    // Copies the song's next `frames` frames to `out`, waiting for them as
    // needed. False when the song has fewer.
    bool Take(int16_t* out, uint32_t frames);

private:
    struct Segment {
        // The segment and what follows it to blend into the next one. The
        // worker writes beyond `rendered` only; the rest is the reader's.
        std::vector<int16_t> audio;
        uint32_t rendered = 0;
        bool done = false;
        bool final = false;  // the song ends in it
    };
    using Synth = std::unique_ptr<fluid_synth_t, FluidSynthDeleter>;

    explicit SegmentRenderer(Setup setup) : setup_(std::move(setup)) {}
    void Work(fluid_synth_t* synth);
    // `synthFrames`: what the synthesizer has rendered so far, kept up to date.
    void Render(uint64_t index, fluid_synth_t* synth, uint64_t& synthFrames);
    // Brings `sequencer` (at the song's start) to where the pre-roll of the
    // segment starting at `begin` starts, and returns that frame.
    uint64_t PrerollStart(uint64_t begin, MidiSequencer& sequencer) const;
    void KeepTime(MidiSequencer& sequencer, uint64_t until) const;
    void CopyOut(const Segment& s, int16_t* out, uint32_t frames);

    const Setup setup_;
    std::vector<Synth> synths_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint64_t, Segment> ready_;  // begun, not yet read to their end
    uint64_t nextToRender_ = 0;
    uint64_t lastSegment_ = UINT64_MAX;  // index of the final segment, once known
    // Reader's side: the segment being handed out and how far.
    uint64_t current_ = 0;
    uint32_t offset_ = 0;
    std::vector<int16_t> tail_;  // the previous segment's audio beyond its end
};

}  // namespace engine
