// What the channel feeds every block it is read in, when an encoder is
// attached: WAV files, external encoders.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Takes the blocks read from a channel and makes an output of them.
class ChannelEncoder {
public:
    virtual ~ChannelEncoder() = default;
    // Appends a block of the channel's 16-bit audio. Returns 0 or an error
    // code; after an error the encoder ignores further blocks.
    virtual int Write(const void* data, uint32_t bytes) = 0;
    // Completes the output. Returns 0 or the error that spoiled it.
    virtual int Finish() = 0;
    // False once the encoder failed: the rest of the channel is of no use to it.
    virtual bool Active() const = 0;
    // Why the output failed, in words for the user (an external encoder's
    // own error output included); empty while nothing failed.
    virtual std::string ErrorText() const { return {}; }
};

}  // namespace engine
