// Encodes 16-bit interleaved PCM as Windows Media Audio 2 in an ASF file,
// through FFmpeg. The file is written with no name beside the destination
// (util/replacing_file.h; the muxer seeks in it to complete the header) and
// takes its name only when Finish has completed it, so the destination holds
// either its old content or the whole new file. Built into the WMA module
// only (encode/wma_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "encode/wma_writer.h"
#include "util/replacing_file.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace engine {

class WmaFileEncoder final : public WmaWriter {
public:
    // Returns 0 or an error code. The rate, channels and bitrate must be a
    // format FFmpeg's encoder accepts (encode/wma_rates.h lists them).
    static int Open(const std::string& path, uint32_t rate, uint32_t channels, uint32_t bitrate,
                    std::unique_ptr<WmaFileEncoder>& encoder);
    // Drops the file unless Finish completed it.
    ~WmaFileEncoder() override;
    WmaFileEncoder(const WmaFileEncoder&) = delete;
    WmaFileEncoder& operator=(const WmaFileEncoder&) = delete;

    int SetTag(const char* key, const char* text) override;
    int Write(const void* data, size_t bytes) override;
    // Encodes what is buffered first.
    int Finish() override;

private:
    WmaFileEncoder(std::string path, uint32_t channels);
    int Start(uint32_t rate, uint32_t bitrate);
    // The header goes out with the first samples, so that tags set after
    // Open are in it.
    int WriteHeader();
    void AppendSamples(const uint8_t* interleaved, int count);
    int EncodeFrame();
    int EncodeSilentFrame();
    int WritePackets();
    int Failed(int code);
    void FreeOutputContext();
    void Discard();

    ReplacingFile output_;
    int fd_ = -1;  // output_'s descriptor, which the muxer writes through
    uint32_t channels_;
    size_t sampleBytes_;  // one sample of every channel
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;  // the frame being filled
    AVPacket* packet_ = nullptr;
    int frameSize_ = 0;
    int filled_ = 0;  // samples already in frame_
    int64_t nextPts_ = 0;
    uint8_t partial_[4] = {};  // the start of a sample split between writes
    size_t partialBytes_ = 0;
    int failure_ = 0;
    bool finished_ = false;
    bool headerWritten_ = false;
};

}  // namespace engine
