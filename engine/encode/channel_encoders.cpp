/*
 * Keeps a process-wide table from encoder handles to the channels they are attached to, holding
 * each channel weakly so the table never keeps one alive. AttachEncoder gives the channel
 * ownership of the encoder and records the handle. ChannelOfEncoder looks a handle up and prunes
 * entries whose channel is gone. FinishEncoder detaches the encoder from channel and table before
 * completing it, and leaves any failure text where EncoderErrorText reads it.
 */
#include "encode/channel_encoders.h"

#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

// Taken only briefly and never while waiting for a channel's mutex, so it
// can be taken with one held.
std::mutex tableMutex;
std::unordered_map<uint32_t, std::weak_ptr<Channel>> encoderChannels;

// One per thread, so EncoderErrorText returns the text left by the calling thread's own failed
// finish.
thread_local std::string lastErrorText;

}  // namespace

void AttachEncoder(const std::shared_ptr<Channel>& channel, uint32_t encoderHandle,
                   std::unique_ptr<ChannelEncoder> encoder) {
    channel->encoder = std::move(encoder);
    channel->encoderHandle = encoderHandle;
    std::lock_guard lock(tableMutex);
    encoderChannels[encoderHandle] = channel;
}

std::shared_ptr<Channel> ChannelOfEncoder(uint32_t encoderHandle) {
    std::lock_guard lock(tableMutex);
    auto it = encoderChannels.find(encoderHandle);
    if (it == encoderChannels.end()) return nullptr;
    auto channel = it->second.lock();
    if (!channel) encoderChannels.erase(it);  // its channel went with the engine
    return channel;
}

int FinishEncoder(Channel& channel) {
    if (!channel.encoder) return BASS_ERROR_HANDLE;
    // Moved out first, so a second call finds no encoder and returns BASS_ERROR_HANDLE.
    std::unique_ptr<ChannelEncoder> encoder = std::move(channel.encoder);
    {
        std::lock_guard lock(tableMutex);
        encoderChannels.erase(channel.encoderHandle);
    }
    channel.encoderHandle = 0;
    const int error = encoder->Finish();
    if (error) SetEncoderErrorText(encoder->ErrorText());
    return error;
}

void SetEncoderErrorText(std::string text) { lastErrorText = std::move(text); }

const char* EncoderErrorText() { return lastErrorText.c_str(); }

}  // namespace engine
