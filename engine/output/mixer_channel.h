// A decoding channel that plays one source channel at its own rate and
// channel count: resampled with libsoxr (high quality) when the rates
// differ, stereo averaged to mono or mono copied to stereo.
//
// Its position is the audio it has put out, in its own bytes. Its length is
// not known (the source's tempo may change while it plays), and it cannot be
// positioned. It ends once its source has ended (or was freed) and the
// resampler has put out the rest; a mixer without a source has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <soxr.h>

#include "core/channel.h"

namespace engine {

class MixerChannel final : public Channel {
public:
    MixerChannel(uint32_t handle, uint32_t rate, uint32_t channels);

    // Plugs in the source, a decoding channel that is read from now on with
    // its own mutex held (its syncs fire then). Returns 0 or an error code.
    // Called with mutex held.
    int SetSource(std::shared_ptr<Channel> source);
    // 0 while there is none; read without the mutex.
    uint32_t SourceHandle() const { return sourceHandle_; }

    uint32_t Read(int16_t* out, uint32_t frames) override;
    bool Ended() const override;
    // The source's: a mixer over a stream that cannot render cannot either.
    int ReadFailure() const override { return sourceFailure_; }
    uint64_t LengthBytes() const override { return UINT64_MAX; }
    uint64_t PositionBytes() const override { return framesOut_ * FrameBytes(); }
    int SetPositionBytes(uint64_t pos) override;

private:
    struct ResamplerDeleter {
        void operator()(soxr_t resampler) const { soxr_delete(resampler); }
    };

    // soxr's input function: the next block of the source in the mixer's
    // channel count, or 0 at its end.
    static size_t SupplyInput(void* mixer, soxr_in_t* data, size_t frames);
    // Reads the source straight into `out` when the rates agree.
    uint32_t ReadSameRate(int16_t* out, uint32_t frames);
    // Up to `frames` frames of the source, in its own format; fewer only at its end.
    uint32_t PullSource(int16_t* into, uint32_t frames);
    bool SourceFreed() const;
    bool SourceEnded() const;

    std::shared_ptr<Channel> source_;
    std::atomic<uint32_t> sourceHandle_{0};
    std::unique_ptr<soxr, ResamplerDeleter> resampler_;  // none when the rates agree
    std::vector<int16_t> sourceBlock_;
    std::vector<float> resamplerInput_;
    bool sourceDone_ = false;    // the source has given its last frame
    int sourceFailure_ = 0;      // what kept the source's last Read from rendering
    bool resamplerFed_ = false;  // the resampler holds or held audio
    bool drained_ = false;       // the resampler has put out all it will
    uint64_t framesOut_ = 0;
};

}  // namespace engine
