/*
 * Builds and parses the hidden names of partial files. PartialFileName joins a dot, the target's
 * name and a suffix carrying pid, start ticks and a random hex word. PartialFileOwner matches
 * exactly that form and recovers the pid and start ticks.
 */
#include "util/partial_file_name.h"

#include <cinttypes>
#include <cstdio>
#include <regex>

namespace engine {

std::string PartialFileName(const std::string& targetName, const ProcessIdentity& owner, uint32_t random,
                            size_t nameMax) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".part-%d-%" PRIu64 "-%08" PRIx32, int(owner.pid), owner.startTicks,
                  random);
    const std::string tail = suffix;
    size_t keep = targetName.size();
    // Example: with nameMax 255 and a 30-byte tail, keep becomes 224, so 1 + 224 + 30 = 255; a
    // tail that alone fills nameMax leaves no room for the target's name.
    if (1 + keep + tail.size() > nameMax) {
        keep = nameMax > 1 + tail.size() ? nameMax - 1 - tail.size() : 0;
        // Not inside a character: back to the start of the one cut.
        while (keep > 0 && (uint8_t(targetName[keep]) & 0xC0) == 0x80) --keep;
    }
    std::string name = ".";
    name.append(targetName, 0, keep);
    return name + tail;
}

std::optional<ProcessIdentity> PartialFileOwner(const std::string& name) {
    static const std::regex form(R"(^\.[^/]*\.part-([1-9][0-9]{0,9})-([0-9]{1,20})-[0-9a-f]{8}$)");
    std::smatch match;
    if (!std::regex_match(name, match, form)) return std::nullopt;
    ProcessIdentity owner;
    try {
        const unsigned long long pid = std::stoull(match[1].str());
        // The pattern allows up to ten digits, such as 9999999999, which do not fit pid_t and are
        // refused.
        if (pid > uint64_t(INT32_MAX)) return std::nullopt;
        owner.pid = pid_t(pid);
        owner.startTicks = std::stoull(match[2].str());
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
    return owner;
}

}  // namespace engine
