/*
 * Reads one source channel under the source's own mutex through PullSource. When the rates agree,
 * ReadSameRate reads the source straight into the output or converts its channels block by block;
 * otherwise soxr pulls float blocks, already in the mixer's channel count, through SupplyInput and
 * puts out 16-bit samples. The flags sourceDone_, resamplerFed_ and drained_ decide Ended.
 * SetSource must come before any Read yields audio.
 */
#include "output/mixer_channel.h"

#include <algorithm>

#include "engine/audio_engine.h"
#include "core/engine_state.h"
#include "output/channel_layout.h"

namespace engine {

namespace {

// Frames read from the source at a time.
constexpr uint32_t kSourceBlockFrames = 4096;

}  // namespace

MixerChannel::MixerChannel(uint32_t handle, uint32_t rate, uint32_t channels)
    : Channel(handle, rate, channels, true) {}

int MixerChannel::SetSource(std::shared_ptr<Channel> source) {
    // A mixer takes one source for its lifetime; a second call is refused.
    if (source_) return BASS_ERROR_ALREADY;
    if (source->Rate() != Rate()) {
        // Channels are converted before soxr sees them, so the resampler runs at the mixer's
        // channel count with float input and 16-bit output.
        soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
        // Dither would add noise to silence and make the output differ from run to run.
        io.flags |= SOXR_NO_DITHER;
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        resampler_.reset(soxr_create(source->Rate(), Rate(), Channels(), &error, &io, &quality, &runtime));
        if (!resampler_ || error) return BASS_ERROR_FORMAT;
        // soxr asks SupplyInput for at most kSourceBlockFrames per call, the size both block
        // buffers are given.
        if (soxr_set_input_fn(resampler_.get(), &MixerChannel::SupplyInput, this, kSourceBlockFrames))
            return BASS_ERROR_FORMAT;
        resamplerInput_.resize(size_t(kSourceBlockFrames) * Channels());
    }
    // Sized in the source's channel count, since PullSource writes the source's raw frames into
    // it.
    sourceBlock_.resize(size_t(kSourceBlockFrames) * source->Channels());
    sourceHandle_ = source->Handle();
    source_ = std::move(source);
    return BASS_OK;
}

uint32_t MixerChannel::Read(int16_t* out, uint32_t frames) {
    if (!source_) return 0;
    // A zero-frame read still goes through PullSource, so a freed source is noticed and the
    // source's Read runs with its mutex held.
    if (frames == 0) {
        PullSource(sourceBlock_.data(), 0);
        return 0;
    }
    uint32_t done = 0;
    if (!resampler_) {
        done = ReadSameRate(out, frames);
    } else if (!drained_) {
        // soxr pulls the source through SupplyInput; it gives fewer frames
        // than asked only once the input has ended and it is flushed.
        done = uint32_t(soxr_output(resampler_.get(), out, frames));
        if (done < frames) drained_ = true;
    }
    // Counts frames at the mixer's rate, which is what PositionBytes reports.
    framesOut_ += done;
    return done;
}

uint32_t MixerChannel::ReadSameRate(int16_t* out, uint32_t frames) {
    // With equal channel counts no conversion is needed, so the source writes straight into `out`.
    if (source_->Channels() == Channels()) return PullSource(out, frames);
    uint32_t done = 0;
    while (done < frames && !sourceDone_) {
        const uint32_t got = PullSource(sourceBlock_.data(), std::min(frames - done, kSourceBlockFrames));
        ConvertChannels(sourceBlock_.data(), source_->Channels(), out + size_t(done) * Channels(), Channels(), got);
        done += got;
    }
    return done;
}

size_t MixerChannel::SupplyInput(void* mixer, soxr_in_t* data, size_t frames) {
    auto* self = static_cast<MixerChannel*>(mixer);
    // Capped at the block size because sourceBlock_ and resamplerInput_ hold no more.
    const uint32_t got = self->PullSource(self->sourceBlock_.data(), uint32_t(std::min<size_t>(frames, kSourceBlockFrames)));
    ConvertChannels(self->sourceBlock_.data(), self->source_->Channels(), self->resamplerInput_.data(),
                    self->Channels(), got);
    // Once soxr holds audio, Ended waits for it to be drained rather than for the source's end.
    if (got) self->resamplerFed_ = true;
    *data = self->resamplerInput_.data();  // with 0 frames: the end of the input
    return got;
}

uint32_t MixerChannel::PullSource(int16_t* into, uint32_t frames) {
    if (sourceDone_) return 0;
    // A freed source counts as ended, and sourceDone_ keeps it so.
    if (SourceFreed()) {
        sourceDone_ = true;
        return 0;
    }
    std::lock_guard lock(source_->mutex);
    const uint32_t got = source_->Read(into, frames);
    sourceFailure_ = source_->ReadFailure();
    // A short read caused by a failure does not end the source: the failure is kept in
    // sourceFailure_ and later reads try again.
    if (got < frames && !sourceFailure_) sourceDone_ = true;
    return got;
}

bool MixerChannel::SourceFreed() const {
    EngineState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.channels.find(source_->Handle());
    // Comparing the pointer as well as the handle catches a handle now held by a different
    // channel.
    return it == s.channels.end() || it->second != source_;
}

bool MixerChannel::SourceEnded() const {
    if (sourceDone_ || SourceFreed()) return true;
    std::lock_guard lock(source_->mutex);
    return source_->Ended();
}

bool MixerChannel::Ended() const {
    if (!source_) return true;
    // Before any frame reached soxr it holds nothing, so the source's own end decides, as for a
    // source that ended without giving a frame.
    if (resampler_ && resamplerFed_) return drained_;
    return SourceEnded();
}

// The mixer cannot be positioned, so any position is refused.
int MixerChannel::SetPositionBytes(uint64_t /*pos*/) { return BASS_ERROR_NOTAVAIL; }

}  // namespace engine
