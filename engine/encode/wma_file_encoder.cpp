#include "encode/wma_file_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include "engine/audio_engine.h"

namespace engine {

namespace {

// FFmpeg reports through its own log on standard error; the engine reports
// through error codes only.
void SilenceFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The muxer writes through these straight to the file descriptor, so that a
// failing write shows with the packet that caused it.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using OutputBytes = const uint8_t*;
#else
using OutputBytes = uint8_t*;
#endif

int WriteToFile(void* opaque, OutputBytes data, int size) {
    const int fd = *static_cast<int*>(opaque);
    for (int done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
        done += int(n);
    }
    return size;
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

constexpr int kOutputBufferBytes = 32768;

int ErrorOfCodec(int averror) { return averror == AVERROR(ENOMEM) ? BASS_ERROR_MEM : BASS_ERROR_CODEC; }

}  // namespace

WmaFileEncoder::WmaFileEncoder(std::string path, uint32_t channels)
    : output_(std::move(path)), channels_(channels), sampleBytes_(2 * channels) {}

WmaFileEncoder::~WmaFileEncoder() {
    Discard();
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_free_context(format_);
}

int WmaFileEncoder::Open(const std::string& path, uint32_t rate, uint32_t channels, uint32_t bitrate,
                         std::unique_ptr<WmaFileEncoder>& encoder) {
    SilenceFfmpegLog();
    if (!DestinationRefusal(path).empty()) return BASS_ERROR_CREATE;
    std::unique_ptr<WmaFileEncoder> created(new WmaFileEncoder(path, channels));
    if (!created->output_.Open()) return BASS_ERROR_CREATE;
    created->fd_ = created->output_.Descriptor();
    if (int error = created->Start(rate, bitrate)) return error;
    encoder = std::move(created);
    return BASS_OK;
}

int WmaFileEncoder::Start(uint32_t rate, uint32_t bitrate) {
    if (avformat_alloc_output_context2(&format_, nullptr, "asf", nullptr) < 0) return BASS_ERROR_MEM;
    // The leading silence (see EncodeSilentFrame) is timed before zero, so
    // that the song itself starts at zero: keep those times as they are.
    format_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec) return BASS_ERROR_CODEC;
    AVStream* stream = avformat_new_stream(format_, nullptr);
    codec_ = avcodec_alloc_context3(codec);
    if (!stream || !codec_) return BASS_ERROR_MEM;
    codec_->sample_rate = int(rate);
    av_channel_layout_default(&codec_->ch_layout, int(channels_));
    codec_->bit_rate = bitrate;
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->time_base = AVRational{1, int(rate)};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int result = avcodec_open2(codec_, codec, nullptr); result < 0) return ErrorOfCodec(result);
    if (avcodec_parameters_from_context(stream->codecpar, codec_) < 0) return BASS_ERROR_MEM;
    stream->time_base = codec_->time_base;

    auto* buffer = static_cast<uint8_t*>(av_malloc(kOutputBufferBytes));
    if (!buffer) return BASS_ERROR_MEM;
    format_->pb = avio_alloc_context(buffer, kOutputBufferBytes, 1, &fd_, nullptr, WriteToFile, SeekInFile);
    if (!format_->pb) {
        av_free(buffer);
        return BASS_ERROR_MEM;
    }
    // Seekable: the trailer completes the header at the file's start.
    format_->pb->seekable = AVIO_SEEKABLE_NORMAL;
    // Initialising sets the muxer's own "encoder" tag, which SetTag may replace.
    if (avformat_init_output(format_, nullptr) < 0) return BASS_ERROR_CODEC;

    frameSize_ = codec_->frame_size;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return BASS_ERROR_MEM;
    frame_->format = codec_->sample_fmt;
    frame_->sample_rate = codec_->sample_rate;
    frame_->nb_samples = frameSize_;
    if (av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
        return BASS_ERROR_MEM;
    nextPts_ = -frameSize_;
    return BASS_OK;
}

int WmaFileEncoder::SetTag(const char* key, const char* text) {
    if (failure_) return failure_;
    if (finished_) return BASS_ERROR_HANDLE;
    if (headerWritten_) return BASS_ERROR_ALREADY;
    return av_dict_set(&format_->metadata, key, text, 0) < 0 ? BASS_ERROR_MEM : BASS_OK;
}

int WmaFileEncoder::WriteHeader() {
    headerWritten_ = true;
    if (avformat_write_header(format_, nullptr) < 0)
        return Failed(format_->pb->error < 0 ? BASS_ERROR_WRITE : BASS_ERROR_CODEC);
    return EncodeSilentFrame();
}

int WmaFileEncoder::Write(const void* data, size_t bytes) {
    if (failure_) return failure_;
    if (finished_) return BASS_ERROR_HANDLE;
    if (!headerWritten_)
        if (int error = WriteHeader()) return error;
    auto in = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        if (partialBytes_ > 0 || bytes < sampleBytes_) {
            const size_t take = std::min(bytes, sampleBytes_ - partialBytes_);
            std::memcpy(partial_ + partialBytes_, in, take);
            partialBytes_ += take;
            in += take;
            bytes -= take;
            if (partialBytes_ < sampleBytes_) break;
            partialBytes_ = 0;
            AppendSamples(partial_, 1);
        } else {
            const size_t count = std::min(bytes / sampleBytes_, size_t(frameSize_ - filled_));
            AppendSamples(in, int(count));
            in += count * sampleBytes_;
            bytes -= count * sampleBytes_;
        }
        if (filled_ == frameSize_)
            if (int error = EncodeFrame()) return error;
    }
    return BASS_OK;
}

void WmaFileEncoder::AppendSamples(const uint8_t* interleaved, int count) {
    for (uint32_t channel = 0; channel < channels_; ++channel) {
        float* out = reinterpret_cast<float*>(frame_->data[channel]) + filled_;
        const uint8_t* in = interleaved + 2 * channel;
        for (int i = 0; i < count; ++i, in += sampleBytes_) {
            int16_t sample;
            std::memcpy(&sample, in, sizeof sample);
            out[i] = float(sample) * (1.0f / 32768.0f);
        }
    }
    filled_ += count;
}

// Encodes frame_, silent after the samples filled so far (the encoder takes
// whole frames only).
int WmaFileEncoder::EncodeFrame() {
    for (uint32_t channel = 0; channel < channels_; ++channel) {
        float* samples = reinterpret_cast<float*>(frame_->data[channel]);
        std::fill(samples + filled_, samples + frameSize_, 0.0f);
    }
    frame_->pts = nextPts_;
    nextPts_ += frameSize_;
    filled_ = 0;
    if (int result = avcodec_send_frame(codec_, frame_); result < 0) return Failed(ErrorOfCodec(result));
    if (int error = WritePackets()) return error;
    // The encoder may still hold the buffers it was given.
    if (av_frame_make_writable(frame_) < 0) return Failed(BASS_ERROR_MEM);
    return BASS_OK;
}

// Decoders drop the first two frames they decode, the overlap of the
// original encoder, while FFmpeg's encoder puts only one frame before the
// audio: one frame of silence first brings the song out whole. After the
// song another one completes the overlap of its last frame.
int WmaFileEncoder::EncodeSilentFrame() {
    filled_ = 0;
    return EncodeFrame();
}

int WmaFileEncoder::WritePackets() {
    for (;;) {
        int result = avcodec_receive_packet(codec_, packet_);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return BASS_OK;
        if (result < 0) return Failed(ErrorOfCodec(result));
        av_packet_rescale_ts(packet_, codec_->time_base, format_->streams[0]->time_base);
        packet_->stream_index = 0;
        result = av_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (result < 0 || format_->pb->error < 0) return Failed(BASS_ERROR_WRITE);
    }
}

int WmaFileEncoder::Finish() {
    if (finished_) return failure_ ? failure_ : BASS_ERROR_HANDLE;
    finished_ = true;
    // Samples split by the last write are incomplete and dropped.
    int error = failure_;
    if (!error && !headerWritten_) error = WriteHeader();
    if (!error && filled_ > 0) error = EncodeFrame();
    if (!error) error = EncodeSilentFrame();
    if (!error) {
        if (int result = avcodec_send_frame(codec_, nullptr); result < 0) error = Failed(ErrorOfCodec(result));
        else error = WritePackets();
    }
    // The trailer writes the index and completes the header at the file's start.
    if (!error && av_write_trailer(format_) < 0) error = BASS_ERROR_WRITE;
    if (!error) {
        avio_flush(format_->pb);
        if (format_->pb->error < 0) error = BASS_ERROR_WRITE;
    }
    FreeOutputContext();
    if (!error && !output_.Commit()) error = BASS_ERROR_CREATE;
    if (error) {
        Failed(error);
        Discard();
    }
    return error;
}

int WmaFileEncoder::Failed(int code) {
    if (!failure_) failure_ = code;
    return failure_;
}

void WmaFileEncoder::FreeOutputContext() {
    if (format_ && format_->pb) {
        av_freep(&format_->pb->buffer);
        avio_context_free(&format_->pb);
    }
    fd_ = -1;
}

void WmaFileEncoder::Discard() {
    FreeOutputContext();
    output_.Discard();
}

}  // namespace engine
