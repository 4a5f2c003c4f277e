// Live objects under their handles, behind a lock of the table's own that is
// held only to add, find or take out an entry, never while an object works:
// one caller may use an object while another looks up a different one.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace engine {

template <typename T>
class HandleTable {
public:
    void Add(uint32_t handle, T value) {
        std::lock_guard lock(mutex_);
        entries_[handle] = std::move(value);
    }

    // The entry under `handle`, or an empty T.
    T Find(uint32_t handle) const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(handle);
        return it == entries_.end() ? T{} : it->second;
    }

    // Removes the entry under `handle` and returns it, or an empty T.
    T Take(uint32_t handle) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(handle);
        if (it == entries_.end()) return T{};
        T value = std::move(it->second);
        entries_.erase(it);
        return value;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, T> entries_;
};

}  // namespace engine
