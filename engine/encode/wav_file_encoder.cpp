/*
 * Builds a WAV file in three phases over one unnamed file. Start writes an 80-byte placeholder
 * header with a data size of zero. Write appends each block and adds its length to dataBytes_.
 * Finish adds a pad byte after odd data and then the INFO chunk, rewrites the header at offset 0
 * with the real sizes, and only then commits. The first failure is kept with its text, and every
 * later call returns that same failure. The destructor abandons the file, so the destination is
 * untouched unless Finish commits.
 */
#include "encode/wav_file_encoder.h"

#include <cerrno>
#include <cstring>

#include "engine/audio_engine.h"

namespace engine {

WavFileEncoder::WavFileEncoder(const std::string& path, uint32_t rate, uint32_t channels, const FileTags& tags,
                               uint64_t sizeLimit)
    : path_(path), rate_(rate), channels_(channels), sizeLimit_(sizeLimit), infoChunk_(InfoListChunk(tags)),
      file_(path) {}

WavFileEncoder::~WavFileEncoder() { Abandon(); }

void WavFileEncoder::Abandon() {
    finished_ = true;
    file_.Discard();
}

int WavFileEncoder::Start(const std::string& path, uint32_t rate, uint32_t channels, const FileTags& tags,
                          std::unique_ptr<WavFileEncoder>& encoder, std::string& errorText, uint64_t sizeLimit) {
    if (const std::string refusal = DestinationRefusal(path); !refusal.empty()) {
        errorText = "cannot write " + path + ": " + refusal;
        return BASS_ERROR_CREATE;
    }
    std::unique_ptr<WavFileEncoder> created(new WavFileEncoder(path, rate, channels, tags, sizeLimit));
    // errno is cleared first, so a failure that sets no errno reports EIO rather than a stale
    // code.
    errno = 0;
    if (!created->file_.Open()) {
        errorText = "cannot create " + path + ": " + std::strerror(errno ? errno : EIO);
        created->finished_ = true;
        // The encoder in `created` is destroyed on return, and its destructor discards the opened
        // file.
        return BASS_ERROR_CREATE;
    }
    // A placeholder until the size is known.
    const auto header = FileWavHeader(rate, channels, 0, sizeLimit);
    if (!created->file_.Write(header.data(), header.size())) {
        errorText = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
        created->finished_ = true;
        return BASS_ERROR_CREATE;
    }
    encoder = std::move(created);
    return BASS_OK;
}

void WavFileEncoder::Failed(int code, const char* what) {
    // Only the first failure is kept, so errorText_ names the step that failed first.
    if (failure_) return;
    failure_ = code;
    errorText_ = std::string(what) + " " + path_ + ": " + std::strerror(errno ? errno : EIO);
}

int WavFileEncoder::Write(const void* data, uint32_t bytes) {
    // After a successful Finish or an Abandon, this returns BASS_ERROR_NOTAVAIL.
    if (!Active()) return failure_ ? failure_ : BASS_ERROR_NOTAVAIL;
    errno = 0;
    if (!file_.Write(data, bytes)) {
        Failed(BASS_ERROR_WRITE, "cannot write");
        return failure_;
    }
    // The running total is 64-bit, so totals past 4 GiB reach FileWavHeader, which then writes
    // RF64.
    dataBytes_ += bytes;
    return BASS_OK;
}

int WavFileEncoder::Finish(bool /*wholeStream*/) {
    // A repeated Finish returns the first result, which is 0 after success.
    if (finished_) return failure_;
    finished_ = true;
    if (failure_) return failure_;  // the unfinished file goes with file_
    errno = 0;
    const auto header = FileWavHeader(rate_, channels_, dataBytes_, sizeLimit_, infoChunk_.size());
    // RIFF chunks must have even sizes: odd data gets one zero byte, the same pad FileWavHeader
    // counts.
    const bool padded = (dataBytes_ & 1) == 0 || file_.WriteZeros(1);
    const bool tagged = padded && (infoChunk_.empty() || file_.Write(infoChunk_.data(), infoChunk_.size()));
    // The placeholder is overwritten in place and has the same 80 bytes, so the audio never moves.
    if (!tagged || !file_.WriteAt(0, header.data(), header.size())) {
        Failed(BASS_ERROR_WRITE, "cannot write");
    } else if (!file_.Commit()) {
        Failed(BASS_ERROR_WRITE, "cannot complete");
    }
    return failure_;
}

}  // namespace engine
