// Operations common to all channels: reading, playing, positions, syncs.
#include <cmath>

#include "engine/audio_engine.h"
#include "core/engine_state.h"
#include "core/last_error.h"
#include "encode/encoder_table.h"
#include "core/user_stream.h"
#include "midi/midi_stream.h"

using namespace engine;

namespace {

// The failure value of the 64-bit getters, and what LengthBytes gives for a channel with no known
// length.
constexpr uint64_t kNoValue = UINT64_MAX;

// Copies the shared pointer under the engine lock, so the device stays alive for the caller after
// the lock is released; empty when no device is set.
std::shared_ptr<OutputDevice> Device() {
    EngineState& s = State();
    std::lock_guard lock(s.mutex);
    return s.device;
}

}  // namespace

// The handle leaves the table under the engine lock; the channel is then detached and stopped
// outside it, kept alive by the moved-out shared pointer for the rest of the call.
bool BASS_StreamFree(uint32_t handle) {
    std::shared_ptr<Channel> channel;
    {
        EngineState& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.channels.find(handle);
        // An unknown or already freed handle fails with BASS_ERROR_HANDLE.
        if (it == s.channels.end()) return Fail(BASS_ERROR_HANDLE, false);
        channel = std::move(it->second);
        s.channels.erase(it);
    }
    if (auto device = Device()) device->Remove(channel.get());
    std::lock_guard lock(channel->mutex);
    channel->state = PlayState::Stopped;
    // An encoder still attached was not stopped by whoever reads the
    // channel, so its output is not the whole stream: it is dropped now (no
    // encoder process or unfinished file outlives the handle), and a file
    // that was at its destination stays.
    AbandonEncoder(*channel);
    return Succeed(true);
}

// Only decode channels can be read here. The length is cut to whole frames: 4099 bytes with 4-byte
// frames reads at most 1024 frames, 4096 bytes.
uint32_t BASS_ChannelGetData(uint32_t handle, void* buffer, uint32_t length) {
    auto channel = FindChannel(handle);
    if (!channel) return BASS_FAILED32;
    if (!channel->IsDecodeOnly()) return Fail(BASS_ERROR_NOTAVAIL, BASS_FAILED32);
    if (!buffer) return Fail(BASS_ERROR_ILLPARAM, BASS_FAILED32);
    std::lock_guard lock(channel->mutex);
    const uint32_t frames = length / channel->FrameBytes();
    const uint32_t bytes = channel->Read(static_cast<int16_t*>(buffer), frames) * channel->FrameBytes();
    // Reading nothing is a failure only when the channel reports one; otherwise 0 bytes is
    // returned as success.
    if (bytes == 0)
        if (const int failure = channel->ReadFailure()) return Fail(failure, BASS_FAILED32);
    // An encoder's failure is kept by the encoder and reported when it is stopped.
    if (channel->encoder && bytes > 0) channel->encoder->Write(buffer, bytes);
    return Succeed(bytes);
}

// An unknown handle reads as stopped. A finished channel is stopped first of all; a decode channel
// not yet ended always reads as playing, whatever its state field says.
uint32_t BASS_ChannelIsActive(uint32_t handle) {
    auto channel = FindChannel(handle);
    if (!channel) return BASS_ACTIVE_STOPPED;
    std::lock_guard lock(channel->mutex);
    // Set before the checks because every path below succeeds.
    SetLastError(BASS_OK);
    if (channel->Ended()) return BASS_ACTIVE_STOPPED;
    if (channel->IsDecodeOnly()) return BASS_ACTIVE_PLAYING;
    switch (channel->state.load()) {
    case PlayState::Playing: return BASS_ACTIVE_PLAYING;
    case PlayState::Paused: return BASS_ACTIVE_PAUSED;
    case PlayState::Stopped: break;
    }
    return BASS_ACTIVE_STOPPED;
}

uint64_t BASS_ChannelGetLength(uint32_t handle) {
    auto channel = FindChannel(handle);
    if (!channel) return kNoValue;
    std::lock_guard lock(channel->mutex);
    const uint64_t length = channel->LengthBytes();
    // A channel without a known length fails with BASS_ERROR_NOTAVAIL and the same marker.
    if (length == kNoValue) return Fail(BASS_ERROR_NOTAVAIL, kNoValue);
    return Succeed(length);
}

uint64_t BASS_ChannelGetPosition(uint32_t handle) {
    auto channel = FindChannel(handle);
    if (!channel) return kNoValue;
    std::lock_guard lock(channel->mutex);
    return Succeed(channel->PositionBytes());
}

bool BASS_ChannelSetPosition(uint32_t handle, uint64_t pos) {
    auto channel = FindChannel(handle);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    // Rounds down to a frame boundary: 1027 with 4-byte frames seeks to 1024.
    const uint64_t aligned = pos - pos % channel->FrameBytes();
    if (int error = channel->SetPositionBytes(aligned)) return Fail(error, false);
    return Succeed(true);
}

float BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos) {
    auto channel = FindChannel(handle);
    if (!channel) return -1.0f;
    // Bytes over bytes per second: 176400 bytes at 44100 Hz with 4-byte frames is 1.0 s.
    return Succeed(float(double(pos) / (double(channel->Rate()) * channel->FrameBytes())));
}

uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, float pos) {
    auto channel = FindChannel(handle);
    if (!channel) return kNoValue;
    // The negated test also rejects NaN.
    if (!(pos >= 0.0f)) return Fail(BASS_ERROR_ILLPARAM, kNoValue);
    // Rounded to the nearest frame, so that a value from Bytes2Seconds maps back to its bytes.
    const auto frames = uint64_t(std::llround(double(pos) * channel->Rate()));
    // Whole frames times the frame size: 0.5 s at 44100 Hz is 22050 frames, 88200 bytes with
    // 4-byte frames.
    return Succeed(frames * channel->FrameBytes());
}

// Decode-only channels cannot be played, and a device must exist; with restart the position goes
// back to 0 first, and a failed seek leaves the state as it was.
bool BASS_ChannelPlay(uint32_t handle, bool restart) {
    auto channel = FindChannel(handle);
    if (!channel) return false;
    if (channel->IsDecodeOnly()) return Fail(BASS_ERROR_DECODE, false);
    auto device = Device();
    if (!device) return Fail(BASS_ERROR_NOTAVAIL, false);
    {
        std::lock_guard lock(channel->mutex);
        if (restart) {
            if (int error = channel->SetPositionBytes(0)) return Fail(error, false);
        }
        channel->PrepareToPlay();
        channel->state = PlayState::Playing;
    }
    // Handed to the device only after the channel lock is released.
    device->Start(channel);
    return Succeed(true);
}

// Only a playing channel can pause, else BASS_ERROR_NOPLAY; it is then taken off the device.
bool BASS_ChannelPause(uint32_t handle) {
    auto channel = FindChannel(handle);
    if (!channel) return false;
    {
        std::lock_guard lock(channel->mutex);
        if (channel->state != PlayState::Playing) return Fail(BASS_ERROR_NOPLAY, false);
        channel->state = PlayState::Paused;
    }
    if (auto device = Device()) device->Remove(channel.get());
    return Succeed(true);
}

// Succeeds from any state, even when already stopped; unlike BASS_StreamFree, the handle stays
// valid.
bool BASS_ChannelStop(uint32_t handle) {
    auto channel = FindChannel(handle);
    if (!channel) return false;
    {
        std::lock_guard lock(channel->mutex);
        channel->state = PlayState::Stopped;
    }
    if (auto device = Device()) device->Remove(channel.get());
    return Succeed(true);
}

// Only MIDI streams have tags, and only BASS_TAG_MIDI_TRACK is answered.
const char* BASS_ChannelGetTags(uint32_t handle, uint32_t tags) {
    auto stream = FindChannel<MidiStream>(handle);
    if (!stream) return nullptr;
    std::lock_guard lock(stream->mutex);
    // Only track 0's text is kept.
    const char* text = tags == BASS_TAG_MIDI_TRACK ? stream->FirstTrackText() : nullptr;
    if (!text) return Fail(BASS_ERROR_NOTAVAIL, nullptr);
    return Succeed(text);
}

uint32_t BASS_ChannelSetSync(uint32_t handle, uint32_t type, uint64_t param, SYNCPROC proc, void* user) {
    auto channel = FindChannel(handle);
    if (!channel) return 0;
    if (!proc) return Fail(BASS_ERROR_ILLPARAM, 0u);
    // BASS_SYNC_MIXTIME is a flag on top of the kind, so it is masked off before the kind is
    // checked; only end and MIDI event syncs are accepted.
    const uint32_t kind = type & ~BASS_SYNC_MIXTIME;
    if (kind != BASS_SYNC_END && kind != BASS_SYNC_MIDI_EVENT) return Fail(BASS_ERROR_ILLTYPE, 0u);
    uint32_t sync;
    {
        EngineState& s = State();
        std::lock_guard lock(s.mutex);
        // The sync handle comes from the same counter as channel handles, under the engine lock.
        sync = s.NewHandle();
    }
    std::lock_guard lock(channel->mutex);
    // An end sync takes no parameter, so 0 is stored for it; the full type, flag included, is
    // kept.
    return Succeed(channel->AddSync(sync, type, kind == BASS_SYNC_END ? 0 : param, proc, user));
}

bool BASS_ChannelRemoveSync(uint32_t handle, uint32_t sync) {
    auto channel = FindChannel(handle);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    // A sync that is not on this channel fails with BASS_ERROR_HANDLE.
    if (!channel->RemoveSync(sync)) return Fail(BASS_ERROR_HANDLE, false);
    return Succeed(true);
}

bool BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) {
    auto channel = FindChannel(handle);
    if (!channel) return false;
    // Only the volume attribute, and only on MIDI streams; SetLevel decides which values it
    // accepts.
    if (attrib != BASS_ATTRIB_VOL) return Fail(BASS_ERROR_ILLTYPE, false);
    auto stream = std::dynamic_pointer_cast<MidiStream>(channel);
    if (!stream) return Fail(BASS_ERROR_NOTAVAIL, false);
    std::lock_guard lock(stream->mutex);
    if (int error = stream->SetLevel(value)) return Fail(error, false);
    return Succeed(true);
}

uint32_t BASS_StreamCreate(uint32_t freq, uint32_t chans, uint32_t flags, STREAMPROC proc, void* user) {
    // Its audio is pulled by whoever reads it, never by the device.
    if (!(flags & BASS_STREAM_DECODE)) return Fail(BASS_ERROR_NOTAVAIL, 0u);
    if (!proc) return Fail(BASS_ERROR_ILLPARAM, 0u);
    // Mono or stereo at 8000 to 192000 Hz; anything else fails with BASS_ERROR_FORMAT before the
    // engine lock is taken.
    if (freq < 8000 || freq > 192000 || (chans != 1 && chans != 2)) return Fail(BASS_ERROR_FORMAT, 0u);
    EngineState& s = State();
    std::lock_guard lock(s.mutex);
    // Checked under the same lock that guards the handle table, so no stream is added once the
    // engine is not initialized.
    if (!s.initialized) return Fail(BASS_ERROR_INIT, 0u);
    const uint32_t handle = s.NewHandle();
    s.channels.emplace(handle, std::make_shared<UserStream>(handle, freq, chans, proc, user));
    return Succeed(handle);
}
