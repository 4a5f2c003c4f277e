// The audio output: an SDL2 device whose callback thread renders and mixes
// every playing channel.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <SDL2/SDL.h>

#include "core/channel.h"

namespace engine {

class OutputDevice {
public:
    // device -1 is the system's default output, n >= 1 the n-th device.
    // Returns 0 or an error code.
    static int Open(int device, uint32_t rate, std::unique_ptr<OutputDevice>& out);
    // Starts SDL's audio ahead of the first Open, which takes it over:
    // connecting to the sound server and the session bus takes a while. Any
    // thread, once, before anything else in the engine runs. False when
    // there is no audio (Open then tries again and reports it).
    static bool PrepareAudio();
    ~OutputDevice();

    // The channel is rendered from the next callback on (state Playing).
    void Start(std::shared_ptr<Channel> channel);
    // The channel is no longer rendered after the current callback.
    void Remove(const Channel* channel);
    void RemoveAll();

    // How the output thread keeps up, counted since the device opened or the
    // last reset. A
    // period is missed when its callback rendered for longer than the period
    // lasts, or began more than a period after it was due: either way the
    // device has run dry.
    struct Timings {
        uint64_t periods = 0;
        uint64_t missed = 0;
        double longestRenderMs = 0;
    };
    Timings ReadTimings() const;
    void ResetTimings();

private:
    OutputDevice() = default;
    static void Callback(void* self, Uint8* stream, int length);
    void Mix(int16_t* out, uint32_t frames);
    void CountPeriod(std::chrono::steady_clock::time_point start, uint32_t frames);

    SDL_AudioDeviceID device_ = 0;
    uint32_t rate_ = 0;
    std::mutex mutex_;  // guards playing_
    std::vector<std::shared_ptr<Channel>> playing_;
    // Used by the callback thread only.
    std::vector<std::shared_ptr<Channel>> snapshot_;
    std::vector<int16_t> scratch_;
    std::vector<int32_t> sum_;
    std::chrono::steady_clock::time_point lastStart_{};
    std::atomic<uint64_t> periods_{0};
    std::atomic<uint64_t> missed_{0};
    std::atomic<int64_t> longestRenderNs_{0};
};

}  // namespace engine
