#include "core/user_stream.h"

#include <algorithm>

namespace engine {

uint32_t UserStream::Read(int16_t* out, uint32_t frames) {
    if (ended_ || frames == 0) return 0;
    const uint32_t asked = frames * FrameBytes();
    const uint32_t result = proc_(Handle(), out, asked, user_);
    if (result & BASS_STREAMPROC_END) ended_ = true;
    // Whole frames only, and never more than asked: a callback's excess is dropped.
    const uint32_t bytes = std::min(result & ~BASS_STREAMPROC_END, asked);
    const uint32_t done = bytes / FrameBytes();
    position_ += uint64_t(done) * FrameBytes();
    return done;
}

}  // namespace engine
