#include "midi/segment_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio_engine.h"
#include "midi/held_notes.h"

namespace engine {

namespace {

// Frames rendered between looks at whether the workers must stop.
constexpr uint32_t kChunkFrames = 8192;
// Sets the tempo a conversion's tempo sync would set at each tempo event.
class TempoScaler final : public MidiSequencer::Listener {
public:
    TempoScaler(MidiSequencer& sequencer, float factor) : sequencer_(sequencer), factor_(factor) {}
    void SongTempo(uint32_t tempo) override { sequencer_.SetTempo(ScaledSongTempo(tempo, factor_)); }
    void SongEnded() override {}

private:
    MidiSequencer& sequencer_;
    float factor_;
};

}  // namespace

uint32_t ScaledSongTempo(uint32_t tempo, float factor) {
    const double scaled = std::nearbyint(double(tempo) * double(factor));
    return scaled >= 1 && scaled <= double(MIDI_MAX_TEMPO) ? uint32_t(scaled) : tempo;
}

std::unique_ptr<SegmentRenderer> SegmentRenderer::Start(Setup setup) {
    std::unique_ptr<SegmentRenderer> renderer(new SegmentRenderer(std::move(setup)));
    const Setup& s = renderer->setup_;
    // Each synthesizer loads the font itself; FluidSynth's sample cache
    // shares the sample data between them.
    for (uint32_t i = 0; i < s.plan.workers; ++i) {
        Synth synth(NewSynth(s.rate));
        const int fontId = synth ? fluid_synth_sfload(synth.get(), s.font->Path().c_str(), 1) : FLUID_FAILED;
        if (fontId == FLUID_FAILED) return nullptr;
        PinPresets(synth.get(), fontId, s.presets);
        fluid_synth_set_gain(synth.get(), s.gain);
        renderer->synths_.push_back(std::move(synth));
    }
    for (auto& synth : renderer->synths_)
        renderer->workers_.emplace_back([r = renderer.get(), raw = synth.get()] { r->Work(raw); });
    return renderer;
}

SegmentRenderer::~SegmentRenderer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& w : workers_) w.join();
}

void SegmentRenderer::Work(fluid_synth_t* synth) {
    // Segments rendered ahead of the reader wait in memory: one per worker,
    // counting the one being read, which is read as it is rendered.
    const uint64_t ahead = setup_.plan.workers;
    uint64_t synthFrames = 0;
    for (;;) {
        uint64_t index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return stop_ || (nextToRender_ <= lastSegment_ && nextToRender_ < current_ + ahead);
            });
            if (stop_) return;
            index = nextToRender_++;
        }
        Render(index, synth, synthFrames);
    }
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
    const double gap = std::max(songGap, 0.0) * double(setup_.tempoFactor) + double(kSynthBlockFrames * 4);
    const double earlier = std::min(gap, double(plan.longestPrerollFrames - plan.prerollFrames));
    if (earlier < kSynthBlockFrames) return from;
    const uint64_t start = alignDown(uint64_t(std::max(0.0, double(from) - earlier)));
    sequencer = setup_.start;
    KeepTime(sequencer, start);
    return start;
}

void SegmentRenderer::KeepTime(MidiSequencer& sequencer, uint64_t until) const {
    TempoScaler scaler(sequencer, setup_.tempoFactor);
    // Time only: the tempo events take effect, nothing sounds.
    for (uint64_t left = until; left > 0 && !sequencer.Ended() && !stop_;)
        left -= sequencer.Render(nullptr, nullptr, uint32_t(std::min<uint64_t>(left, 1u << 30)), scaler);
}

void SegmentRenderer::Render(uint64_t index, fluid_synth_t* synth, uint64_t& synthFrames) {
    const SegmentPlan& plan = setup_.plan;
    MidiSequencer sequencer = setup_.start;
    TempoScaler scaler(sequencer, setup_.tempoFactor);
    const uint64_t begin = index * plan.segmentFrames;
    const uint64_t from = PrerollStart(begin, sequencer);
    // Finish the block the last segment left begun: the synthesizer then
    // starts a block where the pre-roll starts.
    std::vector<int16_t> scratch(size_t(kChunkFrames) * 2);
    const uint32_t unfinished = uint32_t(synthFrames % kSynthBlockFrames);
    if (unfinished) RenderInt16(synth, scratch.data(), kSynthBlockFrames - unfinished);
    synthFrames = 0;
    if (!sequencer.Ended() && !stop_) {
        sequencer.RequestRestore(true);
        for (uint64_t left = begin - from; left > 0 && !sequencer.Ended() && !stop_;) {
            const uint32_t n =
                sequencer.Render(synth, scratch.data(), uint32_t(std::min<uint64_t>(left, kChunkFrames)), scaler);
            left -= n;
            synthFrames += n;
        }
    }
    // The reader takes the segment's audio as it comes; the buffer is not
    // resized while it does.
    const uint32_t wanted = plan.segmentFrames + plan.crossfadeFrames;
    Segment* segment;
    {
        std::lock_guard lock(mutex_);
        segment = &ready_[index];
    }
    if (!sequencer.Ended()) segment->audio.resize(size_t(wanted) * 2);
    uint32_t got = 0;
    while (got < wanted && !sequencer.Ended() && !stop_) {
        got += sequencer.Render(synth, segment->audio.data() + size_t(got) * 2, std::min(wanted - got, kChunkFrames),
                                scaler);
        std::lock_guard lock(mutex_);
        segment->rendered = got;
        changed_.notify_all();
    }
    synthFrames += got;
    std::lock_guard lock(mutex_);
    segment->done = true;
    segment->final = got <= plan.segmentFrames;
    if (segment->final) lastSegment_ = std::min(lastSegment_, index);
    changed_.notify_all();
}

bool SegmentRenderer::Take(int16_t* out, uint32_t frames) {
    const uint32_t length = setup_.plan.segmentFrames;
    std::unique_lock lock(mutex_);
    uint32_t done = 0;
    while (done < frames) {
        Segment* segment = nullptr;
        changed_.wait(lock, [&] {
            auto found = ready_.find(current_);
            segment = found == ready_.end() ? nullptr : &found->second;
            return segment && (segment->done || offset_ < std::min(segment->rendered, length));
        });
        const uint32_t kept = segment->done ? std::min(segment->rendered, length) : length;
        if (offset_ == kept) {
            if (segment->final) return false;
            tail_.assign(segment->audio.begin() + size_t(kept) * 2,
                         segment->audio.begin() + size_t(segment->rendered) * 2);
            ready_.erase(current_++);
            offset_ = 0;
            changed_.notify_all();
            continue;
        }
        const uint32_t n = std::min(std::min(segment->rendered, kept) - offset_, frames - done);
        CopyOut(*segment, out + size_t(done) * 2, n);
        offset_ += n;
        done += n;
    }
    return true;
}

void SegmentRenderer::CopyOut(const Segment& s, int16_t* out, uint32_t frames) {
    const int16_t* in = s.audio.data() + size_t(offset_) * 2;
    std::memcpy(out, in, size_t(frames) * 4);
    // The start of a segment fades in over the end of the previous one.
    const uint32_t fade = setup_.plan.crossfadeFrames;
    const uint32_t tailFrames = uint32_t(tail_.size() / 2);
    for (uint32_t i = 0; i < frames && offset_ + i < tailFrames; ++i) {
        const uint32_t at = offset_ + i;
        const float weight = (float(at) + 0.5f) / float(fade);
        for (int c = 0; c < 2; ++c) {
            const size_t k = size_t(at) * 2 + c;
            out[size_t(i) * 2 + c] = int16_t(std::lrint(float(tail_[k]) * (1.0f - weight) + float(s.audio[k]) * weight));
        }
    }
}

}  // namespace engine
