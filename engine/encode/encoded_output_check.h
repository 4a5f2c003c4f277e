// A last look at what an external encoder wrote before it takes the place of
// the user's file: an encoder can end with status 0 and still leave nothing
// usable (a full disk it did not notice, a wrong command line).
#pragma once

#include <string>

namespace engine {

// Why the finished output in the open file `fd` cannot be the file
// `destination`'s extension promises: empty, or (for .mp3 and .ogg) not
// starting as such a file does. Empty when nothing is wrong.
std::string EncodedOutputProblem(int fd, const std::string& destination);

}  // namespace engine
