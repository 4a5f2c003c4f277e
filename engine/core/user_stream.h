// A decoding channel whose audio its creator supplies through a callback:
// what the engine encodes when the audio comes from elsewhere than a song
// (a conversion's second pass over audio it kept).
#pragma once

#include "core/channel.h"

namespace engine {

class UserStream final : public Channel {
public:
    UserStream(uint32_t handle, uint32_t rate, uint32_t channels, STREAMPROC proc, void* user)
        : Channel(handle, rate, channels, true), proc_(proc), user_(user) {}

    uint32_t Read(int16_t* out, uint32_t frames) override;
    bool Ended() const override { return ended_; }
    uint64_t LengthBytes() const override { return UINT64_MAX; }
    uint64_t PositionBytes() const override { return position_; }
    int SetPositionBytes(uint64_t pos) override { return pos == position_ ? BASS_OK : BASS_ERROR_NOTAVAIL; }

private:
    STREAMPROC proc_;
    void* user_;
    uint64_t position_ = 0;
    bool ended_ = false;
};

}  // namespace engine
