/*
 * Holds the single engine state and the handle lookups over it. Each lookup holds the state lock
 * only for the map search and sets BASS_ERROR_HANDLE when nothing matches.
 */
#include "core/engine_state.h"

#include "core/last_error.h"
#include "midi/midi_stream.h"
#include "output/mixer_channel.h"

namespace engine {

EngineState& State() {
    static EngineState state;
    return state;
}

template <typename T>
std::shared_ptr<T> FindChannel(uint32_t handle) {
    EngineState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.channels.find(handle);
    // A live handle of another kind, such as a mixer asked for as a MidiStream, fails the cast and
    // counts as not found.
    auto found = it == s.channels.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    if (!found) SetLastError(BASS_ERROR_HANDLE);
    return found;
}

template std::shared_ptr<Channel> FindChannel<Channel>(uint32_t);
template std::shared_ptr<MidiStream> FindChannel<MidiStream>(uint32_t);
template std::shared_ptr<MixerChannel> FindChannel<MixerChannel>(uint32_t);

std::shared_ptr<SoundFont> FindFont(uint32_t handle) {
    EngineState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.fonts.find(handle);
    if (it == s.fonts.end()) {
        SetLastError(BASS_ERROR_HANDLE);
        return nullptr;
    }
    return it->second;
}

}  // namespace engine
