// What every readable or playable channel (MIDI stream, mixer) has in common:
// its sample format, its lock, its syncs and its playback state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "encode/channel_encoder.h"
#include "engine/audio_engine.h"

namespace engine {

struct Sync {
    uint32_t handle;
    uint32_t type;
    uint64_t param;
    SYNCPROC proc;
    void* user;
};

enum class PlayState { Stopped, Playing, Paused };

class Channel {
public:
    Channel(uint32_t handle, uint32_t rate, uint32_t channels, bool decode)
        : handle_(handle), rate_(rate), channels_(channels), decode_(decode) {}
    virtual ~Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    uint32_t Handle() const { return handle_; }
    uint32_t Rate() const { return rate_; }
    uint32_t Channels() const { return channels_; }
    uint32_t FrameBytes() const { return channels_ * 2; }
    bool IsDecodeOnly() const { return decode_; }

    // Renders up to `frames` frames of 16-bit interleaved audio; fewer only
    // at the end. Called with mutex held.
    virtual uint32_t Read(int16_t* out, uint32_t frames) = 0;
    virtual bool Ended() const = 0;
    // In bytes of this channel's format; UINT64_MAX when unknown.
    virtual uint64_t LengthBytes() const = 0;
    virtual uint64_t PositionBytes() const = 0;
    // Returns 0 or an error code.
    virtual int SetPositionBytes(uint64_t pos) = 0;
    // Gets ready to render, so that the output thread does not have to.
    virtual void PrepareToPlay() {}
    // What kept the last Read from rendering (BASS_ERROR_NOFONT, ...); 0
    // when nothing did. A Read of 0 frames finds it out too.
    virtual int ReadFailure() const { return BASS_OK; }

    // Recursive so that a sync callback can call back into the engine on the
    // channel that is calling it.
    std::recursive_mutex mutex;
    // Written with mutex held; read by the output thread as a hint.
    std::atomic<PlayState> state{PlayState::Stopped};
    // Fed by every BASS_ChannelGetData; guarded by mutex.
    std::unique_ptr<ChannelEncoder> encoder;
    uint32_t encoderHandle = 0;

    uint32_t AddSync(uint32_t handle, uint32_t type, uint64_t param, SYNCPROC proc, void* user);
    bool RemoveSync(uint32_t handle);

protected:
    // Calls each sync of `type` (MIXTIME flag ignored) whose parameter matches.
    void FireSyncs(uint32_t type, uint64_t param, uint32_t data);

private:
    uint32_t handle_;
    uint32_t rate_;
    uint32_t channels_;
    bool decode_;
    std::vector<Sync> syncs_;
};

}  // namespace engine
