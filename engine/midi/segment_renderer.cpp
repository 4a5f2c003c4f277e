#include "midi/segment_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio_engine.h"
#include "midi/held_notes.h"

namespace engine {

namespace {

// Frames rendered between looks at whether the workers must stop; the
// reader gets them in chunks of this size.
constexpr uint32_t kChunkFrames = 8192;
// The segments' sequencers scale the song's tempos themselves; nothing
// else listens.
class NoListener final : public MidiSequencer::Listener {
public:
    void SongTempo(uint32_t) override {}
    void SongEnded() override {}
};

}  // namespace

uint64_t ScaledSongFrames(MidiSequencer sequencer) {
    NoListener none;
    uint64_t frames = 0;
    while (!sequencer.Ended()) frames += sequencer.Render(nullptr, nullptr, 1u << 30, none);
    return frames;
}

std::unique_ptr<SegmentRenderer> SegmentRenderer::Start(Setup setup) {
    std::unique_ptr<SegmentRenderer> renderer(new SegmentRenderer(std::move(setup)));
    SegmentRenderer& r = *renderer;
    // Each worker makes its own synthesizer, all at once: loading the font
    // and the song's instruments is most of the start.
    for (uint32_t i = 0; i < r.setup_.plan.workers; ++i) r.workers_.emplace_back([&r] { r.Work(); });
    std::unique_lock lock(r.mutex_);
    r.changed_.wait(lock, [&r] { return r.synthsMade_ + r.synthsFailed_ == r.setup_.plan.workers; });
    // Destroyed, it stops the workers.
    if (r.synthsFailed_ > 0) return nullptr;
    return renderer;
}

SegmentRenderer::Synth SegmentRenderer::MakeSynth() const {
    // FluidSynth's sample cache shares the sample data between the synthesizers.
    LoadedSynth loaded = LoadSynth(setup_.font->Path(), setup_.rate);
    if (!loaded.synth) return nullptr;
    PinPresets(loaded.synth.get(), loaded.fontId, setup_.presets);
    SetSynthLevel(loaded.synth.get(), setup_.volume);
    return std::move(loaded.synth);
}

SegmentRenderer::~SegmentRenderer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& w : workers_) w.join();
}

void SegmentRenderer::Work() {
    const Synth synth = MakeSynth();
    {
        std::lock_guard lock(mutex_);
        ++(synth ? synthsMade_ : synthsFailed_);
    }
    changed_.notify_all();
    if (!synth) return;
    const uint64_t effectsPeriod = EffectsPeriodFrames(synth.get());
    uint64_t synthFrames = 0;
    for (;;) {
        uint64_t begin = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || Claim(begin); });
            if (stop_) return;
        }
        Render(begin, synth.get(), effectsPeriod, synthFrames);
    }
}

bool SegmentRenderer::Claim(uint64_t& begin) {
    // Segments rendered ahead of the reader wait in memory: one per worker,
    // counting the one being handed out, which is freed as it is rendered.
    const size_t ahead = setup_.plan.workers;
    if (nextPlanned_ + 1 < bounds_.size()) {
        if (segments_.size() >= ahead) return false;
        begin = bounds_[nextPlanned_];
        segments_[begin].end = bounds_[++nextPlanned_];
        return true;
    }
    // Nothing planned is left: rather than wait for the others, take over
    // the second part of the segment with the most left to render.
    uint64_t split = 0;
    Segment* longest = nullptr;
    for (auto& [start, s] : segments_) {
        if (s.done) continue;
        // Its worker may be rendering a chunk, and what follows for the blend.
        const uint64_t committed = start + s.rendered + kChunkFrames + setup_.plan.crossfadeFrames;
        const uint64_t at = SplitPoint(setup_.plan, committed, s.end);
        if (at && (!longest || s.end - at > longest->end - split)) {
            split = at;
            longest = &s;
        }
    }
    if (!longest) return false;
    segments_[split].end = longest->end;
    longest->end = split;
    begin = split;
    ++splits_;
    return true;
}

uint32_t SegmentRenderer::Splits() {
    std::lock_guard lock(mutex_);
    return splits_;
}

uint64_t SegmentRenderer::PrerollStart(uint64_t begin, MidiSequencer& sequencer) const {
    const SegmentPlan& plan = setup_.plan;
    // A worker's FluidSynth blocks must fall where the blocks of a synthesizer
    // started with the song would, or its notes would start up to a block
    // apart from theirs.
    auto alignDown = [](uint64_t frame) { return frame / kSynthBlockFrames * kSynthBlockFrames; };
    const uint64_t from = begin > plan.prerollFrames ? alignDown(begin - plan.prerollFrames) : 0;
    KeepTime(sequencer, from);
    const auto held = NotesHeldAfter(sequencer.Song(), sequencer.NextEvent());
    if (held.empty() || from == 0 || sequencer.Ended()) return from;
    // Song time to output time at the conversion's tempo, with a margin for
    // the rounding of its tempos.
    const double songGap =
        double(sequencer.PositionFrames()) - double(sequencer.SongFrameOfEvent(held.front().struckAt));
    const double gap = std::max(songGap, 0.0) * double(setup_.start.TempoFactor()) + double(kSynthBlockFrames * 4);
    const double earlier = std::min(gap, double(plan.longestPrerollFrames - plan.prerollFrames));
    if (earlier < kSynthBlockFrames) return from;
    const uint64_t start = alignDown(uint64_t(std::max(0.0, double(from) - earlier)));
    sequencer = setup_.start;
    KeepTime(sequencer, start);
    return start;
}

void SegmentRenderer::KeepTime(MidiSequencer& sequencer, uint64_t until) const {
    NoListener none;
    // Time only: the tempo events take effect, nothing sounds.
    for (uint64_t left = until; left > 0 && !sequencer.Ended() && !stop_;)
        left -= sequencer.Render(nullptr, nullptr, uint32_t(std::min<uint64_t>(left, 1u << 30)), none);
}

void SegmentRenderer::Render(uint64_t begin, fluid_synth_t* synth, uint64_t effectsPeriod,
                             uint64_t& synthFrames) {
    MidiSequencer sequencer = setup_.start;
    NoListener none;
    const uint64_t from = PrerollStart(begin, sequencer);
    std::vector<int16_t> scratch(size_t(kChunkFrames) * 2);
    auto renderSilence = [&](uint64_t frames) {
        for (uint64_t left = frames; left > 0;) {
            const uint32_t n = uint32_t(std::min<uint64_t>(left, kChunkFrames));
            RenderInt16(synth, scratch.data(), n);
            left -= n;
        }
        synthFrames += frames;
    };
    // Finish the block the last segment left begun: the synthesizer then
    // starts a block where the pre-roll starts.
    renderSilence((kSynthBlockFrames - synthFrames % kSynthBlockFrames) % kSynthBlockFrames);
    // The reverb and chorus modulate their delays as a function of the frames
    // rendered since the synthesizer was made. Silence up to the frame that
    // one started with the song has at the pre-roll's start (to within a
    // block) puts their modulation in step with it: otherwise the reverb
    // sounds slightly different in every segment.
    fluid_synth_system_reset(synth);
    if (effectsPeriod > 0) {
        const uint64_t behind = (from % effectsPeriod + effectsPeriod - synthFrames % effectsPeriod) % effectsPeriod;
        renderSilence((behind + kSynthBlockFrames - 1) / kSynthBlockFrames * kSynthBlockFrames);
    }
    if (!sequencer.Ended() && !stop_) {
        sequencer.RequestRestore(true);
        for (uint64_t left = begin - from; left > 0 && !sequencer.Ended() && !stop_;) {
            const uint32_t n =
                sequencer.Render(synth, scratch.data(), uint32_t(std::min<uint64_t>(left, kChunkFrames)), none);
            left -= n;
            synthFrames += n;
        }
    }
    std::unique_lock lock(mutex_);
    Segment& segment = segments_.at(begin);
    // The segment's end may move earlier meanwhile, never below what is rendered.
    auto wanted = [&] { return segment.end - begin + setup_.plan.crossfadeFrames; };
    while (segment.rendered < wanted() && !sequencer.Ended() && !stop_) {
        const uint64_t n = std::min<uint64_t>(wanted() - segment.rendered, kChunkFrames);
        lock.unlock();
        std::vector<int16_t> chunk(size_t(n) * 2);
        const uint32_t got = sequencer.Render(synth, chunk.data(), uint32_t(n), none);
        chunk.resize(size_t(got) * 2);
        synthFrames += got;
        lock.lock();
        if (got > 0) segment.chunks.push_back(std::move(chunk));
        segment.rendered += got;
        changed_.notify_all();
    }
    segment.done = true;
    segment.final = segment.rendered <= segment.end - begin;
    changed_.notify_all();
}

bool SegmentRenderer::Take(int16_t* out, uint32_t frames) {
    std::unique_lock lock(mutex_);
    uint32_t done = 0;
    while (done < frames) {
        Segment* segment = nullptr;
        changed_.wait(lock, [&] {
            auto found = segments_.find(current_);
            segment = found == segments_.end() ? nullptr : &found->second;
            // Beyond the song's end as foreseen, no segment comes.
            if (!segment) return current_ >= bounds_.back();
            return segment->done || segment->handedOut < std::min(segment->rendered, segment->end - current_);
        });
        if (!segment) return false;
        const uint64_t length = segment->end - current_;
        const uint64_t kept = segment->done ? std::min(segment->rendered, length) : length;
        if (segment->handedOut == kept) {
            if (segment->final) return false;
            // What it rendered beyond its end blends into the next one's start.
            tail_.clear();
            for (size_t i = 0; i < segment->chunks.size(); ++i) {
                const std::vector<int16_t>& chunk = segment->chunks[i];
                tail_.insert(tail_.end(), chunk.begin() + (i == 0 ? segment->frontRead * 2 : 0), chunk.end());
            }
            const uint64_t start = current_;
            current_ = segment->end;
            segments_.erase(start);
            changed_.notify_all();
            continue;
        }
        const uint32_t n =
            uint32_t(std::min<uint64_t>(std::min(segment->rendered, kept) - segment->handedOut, frames - done));
        CopyOut(*segment, out + size_t(done) * 2, n);
        done += n;
    }
    return true;
}

void SegmentRenderer::CopyOut(Segment& s, int16_t* out, uint32_t frames) {
    // The start of a segment fades in over the end of the previous one.
    const uint32_t fade = setup_.plan.crossfadeFrames;
    const uint32_t tailFrames = uint32_t(tail_.size() / 2);
    while (frames > 0) {
        std::vector<int16_t>& chunk = s.chunks.front();
        const uint32_t n = std::min(frames, uint32_t(chunk.size() / 2) - s.frontRead);
        const int16_t* in = chunk.data() + size_t(s.frontRead) * 2;
        std::memcpy(out, in, size_t(n) * 4);
        for (uint32_t i = 0; i < n && s.handedOut + i < tailFrames; ++i) {
            const uint32_t at = uint32_t(s.handedOut) + i;
            const float weight = (float(at) + 0.5f) / float(fade);
            for (int c = 0; c < 2; ++c) {
                const size_t k = size_t(i) * 2 + c;
                out[k] = int16_t(std::lrint(float(tail_[size_t(at) * 2 + c]) * (1.0f - weight) + float(in[k]) * weight));
            }
        }
        out += size_t(n) * 2;
        frames -= n;
        s.handedOut += n;
        s.frontRead += n;
        if (s.frontRead == chunk.size() / 2) {
            s.chunks.pop_front();
            s.frontRead = 0;
        }
    }
}

}  // namespace engine
