// Encoders fed by channels: WAV, FLAC and Opus files written by the engine,
// or an external encoder reading a WAV stream.
#include <mutex>

#include "engine/audio_engine.h"
#include "core/engine_state.h"
#include "core/last_error.h"
#include "encode/command_line.h"
#include "encode/encoder_table.h"
#include "encode/process_encoder.h"
#include "encode/sndfile_encoder.h"
#include "encode/wav_file_encoder.h"

using namespace engine;

namespace {

// The channel behind a channel handle or an encoder handle; nullptr with
// BASS_ERROR_HANDLE set when neither is live.
std::shared_ptr<Channel> ChannelOrEncoderChannel(uint32_t handle) {
    // A channel handle is tried first; an encoder handle then maps back to the channel that feeds
    // it.
    if (auto channel = FindChannel(handle)) return channel;
    if (auto channel = ChannelOfEncoder(handle)) return channel;
    return Fail(BASS_ERROR_HANDLE, nullptr);
}

}  // namespace

namespace {

// Makes the encoder with `make(channel, encoder, errorText)`, which returns 0 or an error code.
template <typename Make>
uint32_t AttachNewEncoder(uint32_t handle, Make make) {
    // FindChannel has already set BASS_ERROR_HANDLE when no channel is found.
    auto channel = FindChannel(handle);
    if (!channel) return 0;
    uint32_t encoderHandle;
    {
        EngineState& s = State();
        std::lock_guard lock(s.mutex);
        // The handle is taken under the state lock, which is released before the channel lock is
        // taken, so this function never holds both locks at once.
        encoderHandle = s.NewHandle();
    }
    std::lock_guard lock(channel->mutex);
    // A channel feeds at most one encoder, so a second start fails with BASS_ERROR_ALREADY.
    if (channel->encoder) return Fail(BASS_ERROR_ALREADY, 0u);
    std::string errorText;
    std::unique_ptr<ChannelEncoder> encoder;
    // The maker runs with the channel lock held, so the channel's encoder slot cannot change while
    // the encoder opens. On failure, its error text becomes what BASS_Encode_GetErrorText returns.
    if (const int error = make(*channel, encoder, errorText)) {
        SetEncoderErrorText(std::move(errorText));
        return Fail(error, 0u);
    }
    AttachEncoder(channel, encoderHandle, std::move(encoder));
    return Succeed(encoderHandle);
}

uint32_t StartWavEncoder(uint32_t handle, const char* file) {
    return AttachNewEncoder(handle, [&](Channel& channel, std::unique_ptr<ChannelEncoder>& encoder,
                                        std::string& errorText) {
        std::unique_ptr<WavFileEncoder> wav;
        const int error = WavFileEncoder::Start(file, channel.Rate(), channel.Channels(), {}, wav, errorText);
        encoder = std::move(wav);
        return error;
    });
}

uint32_t StartProcessEncoder(uint32_t handle, std::vector<std::string> arguments, const char* outputFile) {
    return AttachNewEncoder(handle, [&](Channel& channel, std::unique_ptr<ChannelEncoder>& encoder,
                                        std::string& errorText) {
        std::unique_ptr<ProcessEncoder> process;
        // A null output file is passed on as an empty string, together with the channel's rate and
        // channel count.
        const int error = ProcessEncoder::Start(std::move(arguments), outputFile ? outputFile : "", channel.Rate(),
                                                channel.Channels(), process, errorText);
        encoder = std::move(process);
        return error;
    });
}

// A WAV file, or the external encoder the command line names (BASS_ERROR_ENCODER,
// with the reason, when a quote is left open).
uint32_t StartEncoder(uint32_t handle, const char* cmdline, const char* outputFile, uint32_t flags) {
    // A null command line gives BASS_ERROR_ILLPARAM only for a live channel. Otherwise FindChannel
    // has set BASS_ERROR_HANDLE and 0 is returned.
    if (!cmdline) return FindChannel(handle) ? Fail(BASS_ERROR_ILLPARAM, 0u) : 0u;
    // With BASS_ENCODE_PCM, the command line is the WAV file's name, not a program to run.
    if (flags & BASS_ENCODE_PCM) return StartWavEncoder(handle, cmdline);
    auto arguments = SplitCommandLine(cmdline);
    if (!arguments) {
        // A bad handle is reported before the unclosed quote.
        if (!FindChannel(handle)) return 0;
        SetEncoderErrorText(std::string("the encoder's command line has a double quote that is not closed: ") +
                            cmdline);
        return Fail(BASS_ERROR_ENCODER, 0u);
    }
    return StartProcessEncoder(handle, std::move(*arguments), outputFile);
}

// Turns a null tag into an empty string, so FileTags always holds text.
std::string TagText(const char* text) { return text ? text : ""; }

}  // namespace

uint32_t BASS_Encode_Start(uint32_t handle, const char* cmdline, uint32_t flags, ENCODEPROC proc, void* /*user*/) {
    // Encoded data always goes to the file or the process, never to a callback.
    if (proc) return Fail(BASS_ERROR_NOTAVAIL, 0u);
    return StartEncoder(handle, cmdline, nullptr, flags);
}

uint32_t BASS_Encode_StartToFile(uint32_t handle, const char* cmdline, const char* outputFile) {
    // This start rejects an empty output name before the handle is looked at.
    if (!outputFile || !*outputFile) return Fail(BASS_ERROR_ILLPARAM, 0u);
    return StartEncoder(handle, cmdline, outputFile, 0);
}

uint32_t BASS_Encode_StartArgsToFile(uint32_t handle, const char* const* args, const char* outputFile) {
    if (!args || !outputFile || !*outputFile) return FindChannel(handle) ? Fail(BASS_ERROR_ILLPARAM, 0u) : 0u;
    std::vector<std::string> arguments;
    // Copies the null-terminated argument list as it is, with no splitting or quote handling, so
    // an argument containing spaces stays one argument.
    for (; *args; ++args) arguments.emplace_back(*args);
    return StartProcessEncoder(handle, std::move(arguments), outputFile);
}

uint32_t BASS_Encode_StartFile(uint32_t handle, const char* file, uint32_t flags, uint32_t bitrate,
                               const BASS_ENCODE_TAGS* tags) {
    if (!file || !*file) return FindChannel(handle) ? Fail(BASS_ERROR_ILLPARAM, 0u) : 0u;
    // Null tag fields become empty strings; a null tags pointer gives default FileTags.
    const FileTags fileTags = tags ? FileTags{TagText(tags->title), TagText(tags->copyright), TagText(tags->software)}
                                   : FileTags{};
    return AttachNewEncoder(handle, [&](Channel& channel, std::unique_ptr<ChannelEncoder>& encoder,
                                        std::string& errorText) {
        // flags must be exactly one format: BASS_ENCODE_PCM, BASS_ENCODE_FLAC or BASS_ENCODE_OPUS.
        // Any extra bit or any other value fails with BASS_ERROR_ILLPARAM.
        if (flags == BASS_ENCODE_PCM) {
            std::unique_ptr<WavFileEncoder> wav;
            const int error = WavFileEncoder::Start(file, channel.Rate(), channel.Channels(), fileTags, wav, errorText);
            encoder = std::move(wav);
            return error;
        }
        if (flags != BASS_ENCODE_FLAC && flags != BASS_ENCODE_OPUS) return int(BASS_ERROR_ILLPARAM);
        const auto kind = flags == BASS_ENCODE_FLAC ? SndFileEncoder::Kind::Flac : SndFileEncoder::Kind::Opus;
        std::unique_ptr<SndFileEncoder> made;
        const int error =
            SndFileEncoder::Start(file, kind, channel.Rate(), channel.Channels(), bitrate, fileTags, made, errorText);
        encoder = std::move(made);
        return error;
    });
}

bool BASS_Encode_Stop(uint32_t handle) {
    auto channel = ChannelOrEncoderChannel(handle);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    // An encoder handle must still be this channel's encoder.
    if (handle != channel->Handle() && handle != channel->encoderHandle) return Fail(BASS_ERROR_HANDLE, false);
    // A failure from FinishEncoder becomes this call's error code.
    if (int error = FinishEncoder(*channel)) return Fail(error, false);
    return Succeed(true);
}

uint32_t BASS_Encode_IsActive(uint32_t handle) {
    auto channel = ChannelOrEncoderChannel(handle);
    if (!channel) return BASS_ACTIVE_STOPPED;
    std::lock_guard lock(channel->mutex);
    // With no encoder attached, even a valid channel handle reports BASS_ERROR_HANDLE and stopped.
    if (!channel->encoder || (handle != channel->Handle() && handle != channel->encoderHandle))
        return Fail(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    return Succeed(channel->encoder->Active() ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED);
}

// The text is thread_local, so it describes the last failed encoder start on this thread only.
const char* BASS_Encode_GetErrorText() { return EncoderErrorText(); }
