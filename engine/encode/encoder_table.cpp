#include "encode/encoder_table.h"

#include "core/handle_table.h"
#include "core/last_error.h"

namespace engine {

namespace {

// Its lock is taken only briefly and never while waiting for a channel's
// mutex, so it can be taken with one held.
HandleTable<std::weak_ptr<Channel>> encoderChannels;

}  // namespace

void AttachEncoder(const std::shared_ptr<Channel>& channel, uint32_t encoderHandle,
                   std::unique_ptr<ChannelEncoder> encoder) {
    channel->encoder = std::move(encoder);
    channel->encoderHandle = encoderHandle;
    encoderChannels.Add(encoderHandle, channel);
}

std::shared_ptr<Channel> ChannelOfEncoder(uint32_t encoderHandle) {
    auto channel = encoderChannels.Find(encoderHandle).lock();
    if (!channel) encoderChannels.Take(encoderHandle);  // its channel went with the engine
    return channel;
}

int FinishEncoder(Channel& channel) {
    if (!channel.encoder) return BASS_ERROR_HANDLE;
    std::unique_ptr<ChannelEncoder> encoder = std::move(channel.encoder);
    encoderChannels.Take(channel.encoderHandle);
    channel.encoderHandle = 0;
    const int error = encoder->Finish();
    if (error) SetEncoderErrorText(encoder->ErrorText());
    return error;
}

}  // namespace engine
