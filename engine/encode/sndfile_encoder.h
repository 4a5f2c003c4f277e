// Writes a channel's blocks as FLAC (16-bit, lossless) or Ogg Opus through
// libsndfile. libsndfile writes straight to the descriptor of a file with no
// name (util/replacing_file.h), which takes its final name only once
// libsndfile has completed it, so the destination holds either its old
// content or the whole new file.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

#include "encode/channel_encoder.h"
#include "encode/file_tags.h"
#include "util/replacing_file.h"

namespace engine {

class SndFileEncoder final : public ChannelEncoder {
public:
    enum class Kind { Flac, Opus };
    // Returns 0 or an error code, with the reason in `errorText`. `bitrate`
    // (bits per second, all channels) is Opus's.
    static int Start(const std::string& path, Kind kind, uint32_t rate, uint32_t channels, uint32_t bitrate,
                     const FileTags& tags, std::unique_ptr<SndFileEncoder>& encoder, std::string& errorText);
    // Drops the file if Finish was not called.
    ~SndFileEncoder() override;

    int Write(const void* data, uint32_t bytes) override;
    int Finish(bool wholeStream = true) override;
    void Abandon() override;
    bool Active() const override { return !finished_ && failure_ == 0; }
    std::string ErrorText() const override { return errorText_; }

private:
    SndFileEncoder(const std::string& path, uint32_t channels) : path_(path), channels_(channels), file_(path) {}
    void Failed(int code, const std::string& why);
    void CloseSndFile();

    std::string path_;
    uint32_t channels_;
    ReplacingFile file_;
    SNDFILE* sndfile_ = nullptr;
    int failure_ = 0;
    bool finished_ = false;
    std::string errorText_;
};

// The compression level libsndfile's Opus encoder turns into `bitrate`
// (bits per second over `channels` channels).
double OpusCompressionLevel(uint32_t bitrate, uint32_t channels);

}  // namespace engine
