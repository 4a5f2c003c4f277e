// The engine's one shared state: whether it is started, its output device and
// the live handles. The lock is held only to look up or change these tables,
// never while a channel renders, so a sync callback may call the engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/channel.h"
#include "output/output_device.h"
#include "synth/soundfont.h"

namespace engine {

struct EngineState {
    std::mutex mutex;
    bool initialized = false;
    bool starting = false;  // BASS_Init is opening the device
    uint32_t rate = 44100;
    std::shared_ptr<OutputDevice> device;  // none when started without sound
    std::unordered_map<uint32_t, std::shared_ptr<Channel>> channels;
    std::unordered_map<uint32_t, std::shared_ptr<SoundFont>> fonts;
    std::shared_ptr<SoundFont> defaultFont;  // for streams created from now on
    // External encoders running: each needs a core, which rendering leaves it.
    std::atomic<int> externalEncoders{0};
    uint32_t nextHandle = 1;  // handles are never reused, so a freed one stays invalid

    uint32_t NewHandle() { return nextHandle++; }
};

EngineState& State();

// The live channel behind a handle (of type T), or nullptr with the error set.
template <typename T = Channel>
std::shared_ptr<T> FindChannel(uint32_t handle);
std::shared_ptr<SoundFont> FindFont(uint32_t handle);

}  // namespace engine
