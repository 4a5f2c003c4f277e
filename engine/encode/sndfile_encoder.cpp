/*
 * Writes a channel's 16-bit blocks to FLAC or Ogg Opus through libsndfile, into file_, which is
 * committed only when closing succeeds and discarded otherwise. Start checks the format and
 * destination, opens file_ and a libsndfile handle on its descriptor, then sets the Opus bitrate
 * and tags. Write passes whole frames on, and Finish closes and commits. Abandon, which the
 * destructor also runs, closes and discards. The first failure is kept with its text, and later
 * calls report it.
 */
#include "encode/sndfile_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/audio_engine.h"

namespace engine {

double OpusCompressionLevel(uint32_t bitrate, uint32_t channels) {
    // libsndfile maps a level q to (int)((1 - q) * 250000 + 6000) bits per
    // second per channel; half a bit more keeps the truncation on the value.
    const double perChannel = std::clamp(double(bitrate) / std::max(channels, 1u), 6000.0, 256000.0);
    // Worked example: 128000 bit/s in stereo gives 64000 per channel and a level of 1 -
    // 58000.5/250000 = 0.767998. libsndfile turns that into 58000.5 + 6000, truncated to 64000. A
    // channel count of 0 is treated as 1.
    return std::clamp(1.0 - (perChannel - 6000.0 + 0.5) / 250000.0, 0.0, 1.0);
}

SndFileEncoder::~SndFileEncoder() { Abandon(); }

void SndFileEncoder::CloseSndFile() {
    if (sndfile_) sf_close(sndfile_);
    sndfile_ = nullptr;
}

void SndFileEncoder::Abandon() {
    finished_ = true;
    CloseSndFile();
    file_.Discard();
}

int SndFileEncoder::Start(const std::string& path, Kind kind, uint32_t rate, uint32_t channels, uint32_t bitrate,
                          const FileTags& tags, std::unique_ptr<SndFileEncoder>& encoder, std::string& errorText) {
    if (kind == Kind::Opus && rate != 48000) {
        errorText = "Opus is written at 48000 Hz only";
        return BASS_ERROR_FORMAT;
    }
    if (const std::string refusal = DestinationRefusal(path); !refusal.empty()) {
        errorText = "cannot write " + path + ": " + refusal;
        return BASS_ERROR_CREATE;
    }
    std::unique_ptr<SndFileEncoder> created(new SndFileEncoder(path, channels));
    // Cleared so that a failure which sets no errno reports EIO rather than a stale error.
    errno = 0;
    if (!created->file_.Open()) {
        errorText = "cannot create " + path + ": " + std::strerror(errno ? errno : EIO);
        created->finished_ = true;
        return BASS_ERROR_CREATE;
    }
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = int(channels);
    info.format = kind == Kind::Flac ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_OGG | SF_FORMAT_OPUS;
    // SF_FALSE keeps libsndfile from closing the descriptor on sf_close; file_ stays its owner.
    created->sndfile_ = sf_open_fd(created->file_.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!created->sndfile_) {
        errorText = "cannot write " + path + ": " + sf_strerror(nullptr);
        created->Abandon();
        return BASS_ERROR_CODEC;
    }
    if (kind == Kind::Opus) {
        double level = OpusCompressionLevel(bitrate, channels);
        // A false result means libsndfile refused the level, so the file is abandoned rather than
        // written at another bitrate.
        if (!sf_command(created->sndfile_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
            errorText = "cannot write " + path + ": the Opus bitrate " + std::to_string(bitrate) + " is not available";
            created->Abandon();
            return BASS_ERROR_CODEC;
        }
    }
    // Vorbis comments, written before the first audio.
    const struct {
        int id;
        const std::string& text;
    } strings[] = {{SF_STR_TITLE, tags.title}, {SF_STR_COPYRIGHT, tags.copyright}, {SF_STR_SOFTWARE, tags.software}};
    for (const auto& s : strings)
        if (!s.text.empty()) sf_set_string(created->sndfile_, s.id, s.text.c_str());
    encoder = std::move(created);
    return BASS_OK;
}

void SndFileEncoder::Failed(int code, const std::string& why) {
    if (failure_) return;
    failure_ = code;
    errorText_ = "cannot write " + path_ + ": " + why;
}

int SndFileEncoder::Write(const void* data, uint32_t bytes) {
    if (!Active()) return failure_ ? failure_ : BASS_ERROR_NOTAVAIL;
    // Bytes become frames of 2-byte samples per channel: 4096 bytes of stereo are 1024 frames. A
    // trailing partial frame is not written.
    const sf_count_t frames = sf_count_t(bytes / (2 * channels_));
    if (sf_writef_short(sndfile_, static_cast<const short*>(data), frames) != frames) {
        Failed(BASS_ERROR_WRITE, sf_strerror(sndfile_));
        return failure_;
    }
    return BASS_OK;
}

int SndFileEncoder::Finish(bool /*wholeStream*/) {
    // A repeat call returns the first result without touching the file again.
    if (finished_) return failure_;
    finished_ = true;
    if (failure_) {
        Abandon();
        return failure_;
    }
    // Closing writes what libsndfile still holds and completes the headers.
    errno = 0;
    const int closed = sf_close(sndfile_);
    // Cleared at once, so a later Abandon from the destructor does not close the handle twice.
    sndfile_ = nullptr;
    if (closed != 0) {
        Failed(BASS_ERROR_WRITE, sf_error_number(closed));
        file_.Discard();
    } else if (!file_.Commit()) {
        // A commit failure that carries no error code is reported as EIO.
        Failed(BASS_ERROR_WRITE, std::strerror(file_.Error().value() ? file_.Error().value() : EIO));
    }
    return failure_;
}

}  // namespace engine
