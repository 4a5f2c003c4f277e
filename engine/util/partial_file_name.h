// The name a file has while it is written under a name of its own, before it
// takes its target's name: ".<target>.part-<pid>-<start>-<random>", hidden,
// and carrying its owner's identity so that a later writer into the folder
// can tell a leftover of a process that ended from a file still being
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "util/process_identity.h"

namespace engine {

// The partial file's name for the file `targetName` (a name, not a path).
// The target's name is cut, between UTF-8 characters, so that the whole is
// no longer than `nameMax` bytes.
std::string PartialFileName(const std::string& targetName, const ProcessIdentity& owner, uint32_t random,
                            size_t nameMax);

// The owner a name of that form carries, or nothing when `name` is not one.
std::optional<ProcessIdentity> PartialFileOwner(const std::string& name);

}  // namespace engine
