#include "util/process_identity.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace engine {

std::optional<uint64_t> ProcessStartTicks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat(std::istreambuf_iterator<char>(file), {});
    // The command name, in parentheses, may hold blanks and parentheses of
    // its own: the fields are counted from its closing parenthesis on.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    // The state is field 3, the start time field 22.
    for (int number = 3; number < 22; ++number)
        if (!(fields >> field)) return std::nullopt;
    uint64_t ticks = 0;
    if (!(fields >> ticks)) return std::nullopt;
    return ticks;
}

ProcessIdentity OwnIdentity() {
    const pid_t pid = getpid();
    return {pid, ProcessStartTicks(pid).value_or(0)};
}

bool ProcessRuns(const ProcessIdentity& owner) {
    if (owner.pid <= 0) return false;
    if (const auto ticks = ProcessStartTicks(owner.pid)) return *ticks == owner.startTicks;
    // No such entry in /proc: gone, unless /proc is not there to ask.
    return kill(owner.pid, 0) == 0 || errno == EPERM;
}

}  // namespace engine
