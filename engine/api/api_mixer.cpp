// Mixers: decoding channels that resample and downmix one source.
#include <mutex>

#include "engine/audio_engine.h"
#include "core/engine_state.h"
#include "core/last_error.h"
#include "output/mixer_channel.h"

using namespace engine;

namespace {

// Serialises plugging sources in, so that one source cannot end up in two mixers.
std::mutex plugMutex;

// The mixer that plays the channel `source`, or nullptr.
std::shared_ptr<MixerChannel> MixerOf(uint32_t source) {
    EngineState& s = State();
    std::lock_guard lock(s.mutex);
    for (const auto& [handle, channel] : s.channels) {
        auto mixer = std::dynamic_pointer_cast<MixerChannel>(channel);
        if (mixer && mixer->SourceHandle() == source) return mixer;
    }
    return nullptr;
}

}  // namespace

uint32_t BASS_Mixer_StreamCreate(uint32_t freq, uint32_t chans, uint32_t flags) {
    // A mixer is only read, never played on the device.
    if (!(flags & BASS_STREAM_DECODE)) return Fail(BASS_ERROR_NOTAVAIL, 0u);
    if (freq < 8000 || freq > 192000 || (chans != 1 && chans != 2)) return Fail(BASS_ERROR_FORMAT, 0u);
    EngineState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.initialized) return Fail(BASS_ERROR_INIT, 0u);
    const uint32_t handle = s.NewHandle();
    s.channels.emplace(handle, std::make_shared<MixerChannel>(handle, freq, chans));
    return Succeed(handle);
}

// Sources are always converted to the mixer's channel count, so
// BASS_MIXER_DOWNMIX is implied and other flags are ignored.
bool BASS_Mixer_StreamAddChannel(uint32_t handle, uint32_t channel, uint32_t /*flags*/) {
    auto mixer = FindChannel<MixerChannel>(handle);
    if (!mixer) return false;
    auto source = FindChannel(channel);
    if (!source) return false;
    if (std::dynamic_pointer_cast<MixerChannel>(source)) return Fail(BASS_ERROR_NOTAVAIL, false);
    if (!source->IsDecodeOnly()) return Fail(BASS_ERROR_DECODE, false);
    std::lock_guard plug(plugMutex);
    if (MixerOf(channel)) return Fail(BASS_ERROR_ALREADY, false);
    std::lock_guard lock(mixer->mutex);
    if (int error = mixer->SetSource(std::move(source))) return Fail(error, false);
    return Succeed(true);
}

uint64_t BASS_Mixer_ChannelGetPosition(uint32_t handle) {
    auto source = FindChannel(handle);
    if (!source) return UINT64_MAX;
    if (!MixerOf(handle)) return Fail(BASS_ERROR_HANDLE, UINT64_MAX);
    std::lock_guard lock(source->mutex);
    return Succeed(source->PositionBytes());
}
