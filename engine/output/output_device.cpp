#include "output/output_device.h"

#include <algorithm>
#include <cstring>

#include "engine/audio_engine.h"

namespace engine {

namespace {
constexpr uint16_t kDeviceFrames = 1024;  // about 23 ms at 44100 Hz

// SDL's audio started by PrepareAudio, not yet taken over by a device.
std::atomic<bool> preparedAudio{false};

bool StartAudio() {
    // SIGINT and SIGTERM belong to the program; SDL would swallow them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
}  // namespace

bool OutputDevice::PrepareAudio() {
    if (!StartAudio()) return false;
    preparedAudio = true;
    return true;
}

int OutputDevice::Open(int device, uint32_t rate, std::unique_ptr<OutputDevice>& out) {
    if (device < -1 || device == 0) return BASS_ERROR_DEVICE;
    // The start made ahead is this device's, to be quit when it closes.
    if (!preparedAudio.exchange(false) && !StartAudio()) return BASS_ERROR_DRIVER;

    const char* name = nullptr;
    if (device > 0) {
        if (device > SDL_GetNumAudioDevices(0)) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return BASS_ERROR_DEVICE;
        }
        name = SDL_GetAudioDeviceName(device - 1, 0);
    }

    std::unique_ptr<OutputDevice> self(new OutputDevice());
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &OutputDevice::Callback;
    want.userdata = self.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware needs.
    self->device_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (self->device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return BASS_ERROR_DRIVER;
    }
    self->rate_ = rate;
    self->scratch_.resize(size_t(have.samples) * 2);
    self->sum_.resize(size_t(have.samples) * 2);
    SDL_PauseAudioDevice(self->device_, 0);
    out = std::move(self);
    return BASS_OK;
}

OutputDevice::~OutputDevice() {
    // Waits for a running callback to finish.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void OutputDevice::Start(std::shared_ptr<Channel> channel) {
    std::lock_guard lock(mutex_);
    if (std::find(playing_.begin(), playing_.end(), channel) == playing_.end()) playing_.push_back(std::move(channel));
}

void OutputDevice::Remove(const Channel* channel) {
    std::lock_guard lock(mutex_);
    std::erase_if(playing_, [&](const auto& c) { return c.get() == channel; });
}

void OutputDevice::RemoveAll() {
    std::lock_guard lock(mutex_);
    playing_.clear();
}

void OutputDevice::Callback(void* self, Uint8* stream, int length) {
    auto* device = static_cast<OutputDevice*>(self);
    const auto start = std::chrono::steady_clock::now();
    device->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(length) / 4);
    device->CountPeriod(start, uint32_t(length) / 4);
}

void OutputDevice::CountPeriod(std::chrono::steady_clock::time_point start, uint32_t frames) {
    const auto period = std::chrono::nanoseconds(int64_t(frames) * 1000000000 / rate_);
    const auto render = std::chrono::steady_clock::now() - start;
    // The callback that follows a full period is on time; one that comes a
    // whole period after that found the device empty.
    const bool late = periods_ > 0 && start - lastStart_ > 2 * period;
    lastStart_ = start;
    if (render > period || late) ++missed_;
    ++periods_;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(render).count();
    if (ns > longestRenderNs_.load(std::memory_order_relaxed)) longestRenderNs_.store(ns, std::memory_order_relaxed);
}

OutputDevice::Timings OutputDevice::ReadTimings() const {
    return {periods_.load(), missed_.load(), double(longestRenderNs_.load()) / 1e6};
}

void OutputDevice::ResetTimings() {
    missed_ = 0;
    longestRenderNs_ = 0;
    periods_ = 0;
}

void OutputDevice::Mix(int16_t* out, uint32_t frames) {
    {
        std::lock_guard lock(mutex_);
        snapshot_ = playing_;
    }
    if (scratch_.size() < size_t(frames) * 2) {
        scratch_.resize(size_t(frames) * 2);
        sum_.resize(size_t(frames) * 2);
    }
    std::fill(sum_.begin(), sum_.begin() + ptrdiff_t(frames) * 2, 0);
    for (const auto& channel : snapshot_) {
        uint32_t got = 0;
        {
            std::lock_guard lock(channel->mutex);
            // Paused or stopped since the snapshot was taken.
            if (channel->state != PlayState::Playing) continue;
            got = channel->Read(scratch_.data(), frames);
            if (got < frames && channel->Ended()) channel->state = PlayState::Stopped;
        }
        if (channel->state == PlayState::Stopped) Remove(channel.get());
        for (size_t i = 0; i < size_t(got) * 2; ++i) sum_[i] += scratch_[i];
    }
    snapshot_.clear();  // a freed channel is destroyed here, not kept until the next callback
    for (size_t i = 0; i < size_t(frames) * 2; ++i) out[i] = int16_t(std::clamp(sum_[i], -32768, 32767));
}

}  // namespace engine
