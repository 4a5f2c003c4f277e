// Writes a channel's blocks as a 16-bit PCM WAV file. The file is written
// with no name (util/replacing_file.h) and takes its final name only when
// Finish has completed its header, so the destination holds either its old
// content or the whole new file. Data beyond what a RIFF header can count
// makes the file RF64. Tags follow the audio as a LIST INFO chunk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "encode/channel_encoder.h"
#include "encode/file_tags.h"
#include "encode/wav_header.h"
#include "util/replacing_file.h"

namespace engine {

class WavFileEncoder final : public ChannelEncoder {
public:
    // Returns 0 or an error code, with the reason in `errorText`.
    // `sizeLimit` is the largest RIFF size before switching to RF64 (lowered
    // only by tests).
    static int Start(const std::string& path, uint32_t rate, uint32_t channels, const FileTags& tags,
                     std::unique_ptr<WavFileEncoder>& encoder, std::string& errorText,
                     uint64_t sizeLimit = kRiffSizeLimit);
    // Drops the file if Finish was not called.
    ~WavFileEncoder() override;

    int Write(const void* data, uint32_t bytes) override;
    int Finish(bool wholeStream = true) override;
    void Abandon() override;
    bool Active() const override { return !finished_ && failure_ == 0; }
    std::string ErrorText() const override { return errorText_; }

    uint64_t DataBytes() const { return dataBytes_; }

private:
    WavFileEncoder(const std::string& path, uint32_t rate, uint32_t channels, const FileTags& tags,
                   uint64_t sizeLimit);
    void Failed(int code, const char* what);

    std::string path_;
    uint32_t rate_;
    uint32_t channels_;
    uint64_t sizeLimit_;
    std::vector<uint8_t> infoChunk_;
    ReplacingFile file_;
    uint64_t dataBytes_ = 0;
    int failure_ = 0;
    bool finished_ = false;
    std::string errorText_;
};

}  // namespace engine
