/*
 * Keeps a channel's sync callbacks. AddSync appends one under the handle its caller gives,
 * RemoveSync drops the first entry with that handle, and FireSyncs calls each matching entry from
 * a snapshot of the list.
 */
#include "core/channel.h"

#include <algorithm>

namespace engine {

uint32_t Channel::AddSync(uint32_t handle, uint32_t type, uint64_t param, SYNCPROC proc, void* user) {
    syncs_.push_back({handle, type, param, proc, user});
    return handle;
}

bool Channel::RemoveSync(uint32_t handle) {
    auto it = std::find_if(syncs_.begin(), syncs_.end(), [&](const Sync& s) { return s.handle == handle; });
    if (it == syncs_.end()) return false;
    syncs_.erase(it);
    return true;
}

void Channel::FireSyncs(uint32_t type, uint64_t param, uint32_t data) {
    // A callback may add or remove syncs, so walk a copy.
    const std::vector<Sync> current = syncs_;
    for (const Sync& s : current) {
        // Types are compared with BASS_SYNC_MIXTIME masked off, so a mixtime sync fires on its
        // plain type.
        if ((s.type & ~BASS_SYNC_MIXTIME) == type && s.param == param) s.proc(s.handle, handle_, data, s.user);
    }
}

}  // namespace engine
