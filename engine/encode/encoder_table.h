// Encoders attached to channels: the table from encoder handles to their
// channels, and completing an encoder when it is stopped or its channel freed.
#pragma once

#include <cstdint>
#include <memory>

#include "core/channel.h"

namespace engine {

// Attaches `encoder` to `channel` under `encoderHandle`. Called with the
// channel's mutex held; the channel has no encoder yet.
void AttachEncoder(const std::shared_ptr<Channel>& channel, uint32_t encoderHandle,
                   std::unique_ptr<ChannelEncoder> encoder);

// The channel whose encoder has this handle, or nullptr.
std::shared_ptr<Channel> ChannelOfEncoder(uint32_t encoderHandle);

// Detaches the channel's encoder and completes its output. Returns 0 or the
// error that spoiled it (then EncoderErrorText says why); BASS_ERROR_HANDLE
// when the channel has no encoder. Called with the channel's mutex held.
int FinishEncoder(Channel& channel);

}  // namespace engine
