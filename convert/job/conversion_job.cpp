#include "convert/job/conversion_job.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "convert/job/audio_spool.h"
#include "convert/job/encoder_command_line.h"
#include "convert/job/loudness_meter.h"
#include "convert/job/song_tags.h"
#include "engine/audio_engine.h"

namespace {

constexpr uint32_t kBlockBytes = 10000;    // 2500 stereo frames: about 57 ms
constexpr qsizetype kLongestReason = 300;  // of an encoder's complaint
constexpr uint32_t kMidiChannels = 16;
constexpr uint32_t kOriginalKey = 100;  // MIDI_EVENT_TRANSPOSE's parameter for no change

QString EngineError() { return QStringLiteral(" (error code %1)").arg(BASS_ErrorGetCode()); }

// An encoder's failure in one line: what went wrong and what the encoder
// itself said about it: its last line that reads as an error, not a
// progress line it happened to write last.
QString EncoderFailure() {
    const QStringList lines = QString::fromUtf8(BASS_Encode_GetErrorText())
                                  .split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return QStringLiteral("The encoder failed") + EngineError() + QLatin1Char('.');
    QString reason = lines.first();
    reason[0] = reason[0].toUpper();
    static const QRegularExpression complaint(
        QStringLiteral("error|fail|cannot|can't|could not|unable|denied|not permitted|no space"),
        QRegularExpression::CaseInsensitiveOption);
    QString said;
    for (qsizetype i = lines.size() - 1; i >= 1 && said.isEmpty(); --i)
        if (lines[i].contains(complaint)) said = lines[i].trimmed();
    if (said.isEmpty() && lines.size() > 1) said = lines.last().trimmed();
    if (!said.isEmpty()) reason += QStringLiteral(" ") + said;
    if (reason.size() > kLongestReason) reason = reason.left(kLongestReason) + QStringLiteral("...");
    return reason;
}

// Why the song could not be read.
QString ReadFailure() {
    if (BASS_ErrorGetCode() == BASS_ERROR_NOFONT)
        return QStringLiteral("The song cannot be rendered: no soundfont could be loaded.");
    return QStringLiteral("The song cannot be rendered") + EngineError() + '.';
}

// The song's whole file, read before anything is opened; empty with `failure` set when it cannot be.
QByteArray ReadSong(const QString& path, QString& failure) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("The file cannot be read: ") + source.errorString();
        return {};
    }
    // Larger than any MIDI file the engine reads: not read into memory.
    if (uint64_t(source.size()) > MIDI_FILE_MAX_BYTES) {
        failure = QStringLiteral("The file is too large for a MIDI file.");
        return {};
    }
    QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) failure = QStringLiteral("The file cannot be read: ") + source.errorString();
    return bytes;
}

// The streams and encoder of one job. Each step returns an empty text or why
// the job cannot go on; Close undoes whatever was opened.
class Conversion {
public:
    explicit Conversion(const ConversionJob& job)
        : job_(job),
          output_(QFile::encodeName(job.destination)),
          mixer_(NeedsMixer(job.format)) {}

    // `level` scales the rendering below the font's volume (headroom).
    QString OpenStreams(const QByteArray& song, float level = 1.0f);
    // The encoder, fed by the reads of `channel`: the song's stream (0) or another.
    QString AttachEncoder(uint32_t channel = 0);
    // Reads `channel` (0: the song) to its end or until Cancel, handing every
    // block to `take` when given. True when cancelled.
    bool Pump(ConversionObserver& observer, uint32_t channel = 0,
              const std::function<bool(const uint8_t*, uint32_t)>& take = {},
              const std::function<int()>& percent = {});
    QString Close();
    // Drops the output unfinished: nothing new appears at the destination.
    void Abandon();
    bool DropsCancelledOutput() const { return job_.onCancel == CancelledOutput::Nothing; }
    // Frees the song's streams (and the encoder of a channel of theirs),
    // for the song to be opened again.
    void CloseStreams();
    // The song's share rendered, 0 to 100; -1 when unknown.
    int Percent() const;
    uint32_t Rate() const { return uint32_t(job_.format.sampleRate); }
    uint32_t Channels() const { return uint32_t(job_.format.channels); }
    void SetReadFailure(const QString& failure) {
        if (readFailure_.isEmpty()) readFailure_ = failure;
    }

private:
    const ConversionJob& job_;
    const QByteArray output_;
    const bool mixer_;
    uint32_t song_ = 0;  // the MIDI stream
    uint32_t read_ = 0;  // what is read: the song, or the mixer over it
    uint32_t wmaEncoder_ = 0;
    uint32_t encoded_ = 0;  // the channel an engine encoder is fed by, if any
    QString readFailure_;
    SongTags tags_;  // read when the song is opened, kept for an encoder attached after it is closed
    std::vector<uint8_t> block_ = std::vector<uint8_t>(kBlockBytes);
};

QString Conversion::OpenStreams(const QByteArray& song, float level) {
    const QString notPlayable = QStringLiteral("The file is not a MIDI file that can be played");
    song_ = BASS_MIDI_StreamCreateFile(true, song.constData(), 0, uint64_t(song.size()), BASS_STREAM_DECODE, 0);
    if (!song_) return notPlayable + EngineError() + '.';
    if (job_.soundfont) {
        const BASS_MIDI_FONT font{job_.soundfont, -1, 0};
        if (!BASS_MIDI_StreamSetFonts(song_, &font, 1)) return ReadFailure();
    }
    if (level != 1.0f && !BASS_ChannelSetAttribute(song_, BASS_ATTRIB_VOL, level)) return ReadFailure();
    // Told before the first read, the engine can render the song in segments on every core.
    if (!BASS_MIDI_StreamSetTempoFactor(song_, job_.tempoFactor))
        return QStringLiteral("The tempo cannot be set") + EngineError() + '.';
    if (job_.renderThreads > 0) BASS_MIDI_StreamSetThreads(song_, job_.renderThreads);
    for (uint32_t channel = 0; channel < kMidiChannels; ++channel)
        BASS_MIDI_StreamEvent(song_, channel, MIDI_EVENT_TRANSPOSE, uint32_t(int(kOriginalKey) + job_.semitones));
    read_ = song_;
    if (mixer_) {
        read_ = BASS_Mixer_StreamCreate(Rate(), Channels(), BASS_STREAM_DECODE);
        if (!read_ || !BASS_Mixer_StreamAddChannel(read_, song_, BASS_MIXER_DOWNMIX))
            return QStringLiteral("The audio cannot be converted to %1 Hz with %2 channel(s)")
                       .arg(job_.format.sampleRate)
                       .arg(job_.format.channels) +
                   EngineError() + '.';
    }
    // Reading nothing tells whether the song can be rendered at all, before
    // any output is made: without a soundfont it would be silence.
    if (BASS_ChannelGetData(read_, block_.data(), 0) == BASS_FAILED32) return ReadFailure();
    tags_ = ReadSongTags(song_, job_.originalSource.isEmpty() ? job_.source : job_.originalSource);
    return {};
}

QString Conversion::AttachEncoder(uint32_t channel) {
    if (!channel) channel = read_;
    const OutputFormat& format = job_.format;
    switch (format.kind) {
        case AudioFormat::Mp3:
        case AudioFormat::Ogg: {
            std::vector<QByteArray> bytes;
            for (const QString& argument : EncoderArguments(format, job_.destination, tags_))
                bytes.push_back(QFile::encodeName(argument));
            std::vector<const char*> arguments;
            for (const QByteArray& argument : bytes) arguments.push_back(argument.constData());
            arguments.push_back(nullptr);
            if (!BASS_Encode_StartArgsToFile(channel, arguments.data(), output_.constData())) return EncoderFailure();
            encoded_ = channel;
            break;
        }
        case AudioFormat::Wma:
            wmaEncoder_ = BASS_WMA_EncodeOpenFile(Rate(), Channels(), 0, uint32_t(format.bitrate), output_.constData());
            if (!wmaEncoder_) {
                if (BASS_ErrorGetCode() == BASS_ERROR_CODEC)
                    return QStringLiteral("WMA is not available at %1 Hz, %2, %3 kbit/s.")
                        .arg(format.sampleRate)
                        .arg(format.channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"))
                        .arg(format.bitrate / 1000);
                return QStringLiteral("The WMA file cannot be created") + EngineError() + '.';
            }
            for (const auto& [attribute, text] : {std::pair{"Title", &tags_.title},
                                                  {"Copyright", &tags_.copyright},
                                                  {"WM/EncodingSettings", &tags_.software}})
                if (!text->isEmpty() && !BASS_WMA_EncodeSetTag(wmaEncoder_, attribute, text->toUtf8().constData()))
                    return QStringLiteral("The WMA file cannot be tagged") + EngineError() + '.';
            break;
        case AudioFormat::Wav:
        case AudioFormat::Flac:
        case AudioFormat::Opus: {
            const uint32_t flags = format.kind == AudioFormat::Wav    ? BASS_ENCODE_PCM
                                   : format.kind == AudioFormat::Flac ? BASS_ENCODE_FLAC
                                                                      : BASS_ENCODE_OPUS;
            const uint32_t bitrate = format.kind == AudioFormat::Opus ? uint32_t(format.bitrate) : 0;
            const QByteArray title = tags_.title.toUtf8(), copyright = tags_.copyright.toUtf8(),
                             software = tags_.software.toUtf8();
            const BASS_ENCODE_TAGS fileTags{title.constData(), copyright.constData(), software.constData()};
            if (!BASS_Encode_StartFile(channel, output_.constData(), flags, bitrate, &fileTags)) return EncoderFailure();
            encoded_ = channel;
            break;
        }
        case AudioFormat::None:
            break;
    }
    return {};
}

bool Conversion::Pump(ConversionObserver& observer, uint32_t channel,
                      const std::function<bool(const uint8_t*, uint32_t)>& take, const std::function<int()>& percent) {
    if (!channel) channel = read_;
    for (;;) {
        if (BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED) return false;
        const uint32_t n = BASS_ChannelGetData(channel, block_.data(), kBlockBytes);
        const bool read = n != BASS_FAILED32;
        if (!read) SetReadFailure(ReadFailure());
        // An encoder that gave up (disk full, the external encoder quit) has
        // no use for the rest of the song; Close tells why.
        if (wmaEncoder_ && read && n > 0 && !BASS_WMA_EncodeWrite(wmaEncoder_, block_.data(), n)) return false;
        if (encoded_ == channel && BASS_Encode_IsActive(channel) == BASS_ACTIVE_STOPPED) return false;
        if (take && read && n > 0 && !take(block_.data(), n)) return false;
        if (observer.CancelRequested()) return true;
        if (n == 0 || !read) return false;
        if (const int share = percent ? percent() : Percent(); share >= 0) observer.Progress(share);
    }
}

// Positions and lengths count the song at its own tempo, so the share runs
// from 0 to 100 over the song whatever the tempo; -1 when unknown.
int Conversion::Percent() const {
    const uint64_t position = mixer_ ? BASS_Mixer_ChannelGetPosition(song_) : BASS_ChannelGetPosition(song_);
    const uint64_t length = BASS_ChannelGetLength(song_);
    if (position == BASS_FAILED64 || length == BASS_FAILED64 || length == 0) return -1;
    const double percent = std::nearbyint(double(position) / double(length) * 100.0);
    return int(std::clamp(percent, 0.0, 100.0));
}

void Conversion::CloseStreams() {
    if (encoded_ && (encoded_ == read_ || encoded_ == song_)) encoded_ = 0;
    if (read_ && read_ != song_) BASS_StreamFree(read_);
    if (song_) BASS_StreamFree(song_);
    read_ = song_ = 0;
}

QString Conversion::Close() {
    QString failure = readFailure_;
    if (encoded_ && !BASS_Encode_Stop(encoded_) && failure.isEmpty()) failure = EncoderFailure();
    if (wmaEncoder_ && !BASS_WMA_EncodeClose(wmaEncoder_) && failure.isEmpty())
        failure = QStringLiteral("The WMA file cannot be written") + EngineError() + '.';
    encoded_ = wmaEncoder_ = 0;
    CloseStreams();
    return failure;
}

void Conversion::Abandon() {
    // A channel's encoder freed with its channel before it is stopped drops its output.
    if (wmaEncoder_) BASS_WMA_EncodeDiscard(wmaEncoder_);
    encoded_ = wmaEncoder_ = 0;
    CloseStreams();
}

// Even loudness in two passes over one rendering: the song is rendered with
// headroom, measured and kept in a spool; the spool, scaled by the gain the
// measurement asks for, is then what the encoder gets. Rendered again only
// in the rare case the headroom was not enough.
class EvenLoudness {
public:
    EvenLoudness(Conversion& conversion, double target) : conversion_(conversion), target_(target) {}

    // Returns the failure, or empty; `cancelled` set when Cancel stopped it.
    QString Run(const QByteArray& song, ConversionObserver& observer, bool& cancelled);

private:
    static uint32_t SupplyScaled(uint32_t handle, void* buffer, uint32_t length, void* user);

    Conversion& conversion_;
    const double target_;
    AudioSpool spool_;
    double gain_ = 1.0;
    uint64_t supplied_ = 0;  // samples handed to the encoder
};

// The level songs are rendered at before they are measured: 6 dB below the
// font's volume, which costs a quiet song one bit of its resolution and
// keeps most songs, even at twice the volume, within 16 bits. A song that
// still reaches the limits is rendered again 24 dB lower.
constexpr float kMeasuringLevels[] = {0.5f, 0.5f / 16};
// The measuring pass's share of the progress bar.
constexpr int kMeasuringShare = 90;

QString EvenLoudness::Run(const QByteArray& song, ConversionObserver& observer, bool& cancelled) {
    cancelled = false;
    if (!spool_.Ok()) return QStringLiteral("No temporary file can be made to measure the loudness in.");
    const auto measuringPercent = [this] {
        const int share = conversion_.Percent();
        return share < 0 ? -1 : share * kMeasuringShare / 100;
    };
    for (const float level : kMeasuringLevels) {
        spool_.Clear();
        if (QString failure = conversion_.OpenStreams(song, level); !failure.isEmpty()) return failure;
        LoudnessMeter meter(conversion_.Rate(), conversion_.Channels());
        const uint32_t frameBytes = conversion_.Channels() * 2;
        const auto measure = [&](const uint8_t* block, uint32_t bytes) {
            const auto* samples = reinterpret_cast<const int16_t*>(block);
            meter.Add(samples, bytes / frameBytes, level);
            return spool_.Append(samples, bytes / 2);
        };
        cancelled = conversion_.Pump(observer, 0, measure, measuringPercent);
        conversion_.CloseStreams();
        if (cancelled) return {};
        if (!spool_.Ok()) return QStringLiteral("The temporary file to measure the loudness in cannot be written.");
        // The gain is the song's own; the spool holds it at `level`.
        gain_ = LoudnessGain(meter.Integrated(), meter.TruePeak(), target_) / level;
        if (!spool_.Clipped()) break;
    }
    if (!spool_.Rewind()) return QStringLiteral("The temporary file to measure the loudness in cannot be read.");
    const uint32_t scaled =
        BASS_StreamCreate(conversion_.Rate(), conversion_.Channels(), BASS_STREAM_DECODE, SupplyScaled, this);
    if (!scaled) return QStringLiteral("The measured audio cannot be written") + EngineError() + '.';
    QString failure = conversion_.AttachEncoder(scaled);
    const auto writingPercent = [this] {
        const uint64_t total = std::max<uint64_t>(spool_.Samples(), 1);
        return kMeasuringShare + int(supplied_ * uint64_t(100 - kMeasuringShare) / total);
    };
    if (failure.isEmpty()) cancelled = conversion_.Pump(observer, scaled, {}, writingPercent);
    if (cancelled && conversion_.DropsCancelledOutput()) {
        conversion_.Abandon();
        BASS_StreamFree(scaled);  // its encoder, unstopped, with it
        return {};
    }
    if (!spool_.Ok()) conversion_.SetReadFailure(QStringLiteral("The temporary file cannot be read."));
    const QString closing = conversion_.Close();
    BASS_StreamFree(scaled);
    return failure.isEmpty() ? closing : failure;
}

uint32_t EvenLoudness::SupplyScaled(uint32_t /*handle*/, void* buffer, uint32_t length, void* user) {
    auto& self = *static_cast<EvenLoudness*>(user);
    auto* samples = static_cast<int16_t*>(buffer);
    const size_t read = self.spool_.Read(samples, length / 2);
    for (size_t i = 0; i < read; ++i)
        samples[i] = int16_t(std::clamp(std::lrint(samples[i] * self.gain_), -32768L, 32767L));
    self.supplied_ += read;
    const uint32_t bytes = uint32_t(read * 2);
    return read < length / 2 ? bytes | BASS_STREAMPROC_END : bytes;
}

}  // namespace

bool NeedsMixer(const OutputFormat& format) {
    return uint32_t(format.sampleRate) != kEngineRate || format.channels == 1;
}

ConversionOutcome RunConversion(const ConversionJob& job, ConversionObserver& observer) {
    QString failure;
    const QByteArray song = ReadSong(job.source, failure);
    if (!failure.isEmpty()) return {ConversionOutcome::Failed, failure};

    Conversion conversion(job);
    if (job.loudnessTarget) {
        bool cancelled = false;
        failure = EvenLoudness(conversion, *job.loudnessTarget).Run(song, observer, cancelled);
        conversion.Close();  // what a failure left open
        if (cancelled) return {ConversionOutcome::Cancelled, {}};
        if (!failure.isEmpty()) return {ConversionOutcome::Failed, failure};
        return {ConversionOutcome::Converted, {}};
    }
    failure = conversion.OpenStreams(song);
    if (failure.isEmpty()) failure = conversion.AttachEncoder();
    const bool cancelled = failure.isEmpty() && conversion.Pump(observer);
    if (cancelled && job.onCancel == CancelledOutput::Nothing) {
        conversion.Abandon();
        return {ConversionOutcome::Cancelled, {}};
    }
    const QString closing = conversion.Close();
    if (cancelled) return {ConversionOutcome::Cancelled, {}};
    if (failure.isEmpty()) failure = closing;
    if (!failure.isEmpty()) return {ConversionOutcome::Failed, failure};
    return {ConversionOutcome::Converted, {}};
}
