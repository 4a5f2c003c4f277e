// Telling a process that still runs from one that ended, when all that is
// left of it is its number: a number is reused, so it comes with the
// process's start time, which two processes with one number never share.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace engine {

struct ProcessIdentity {
    pid_t pid = 0;
    uint64_t startTicks = 0;  // clock ticks after boot, as /proc/<pid>/stat counts them
};

// This process's identity.
ProcessIdentity OwnIdentity();

// The start time of process `pid`, or nothing when it does not exist or
// /proc cannot tell.
std::optional<uint64_t> ProcessStartTicks(pid_t pid);

// Whether the process `owner` names still runs. True when that cannot be
// told (no /proc, yet a process of that number exists): callers only ever
// remove what belonged to a process that has ended.
bool ProcessRuns(const ProcessIdentity& owner);

}  // namespace engine
