#include "convert/job/conversion_job.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

#include "convert/job/encoder_command_line.h"
#include "engine/audio_engine.h"

namespace {

constexpr uint32_t kEngineRate = 44100;    // the rate the engine renders songs at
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

    QString OpenStreams(const QByteArray& song);
    QString AttachEncoder();
    // Reads the song to its end or until Cancel. True when cancelled.
    bool Pump(ConversionObserver& observer);
    QString Close();
    // Drops the output unfinished: nothing new appears at the destination.
    void Abandon();

private:
    int Percent() const;

    const ConversionJob& job_;
    const QByteArray output_;
    const bool mixer_;
    uint32_t song_ = 0;  // the MIDI stream
    uint32_t read_ = 0;  // what is read and encoded: the song, or the mixer over it
    uint32_t wmaEncoder_ = 0;
    bool channelEncoder_ = false;  // an encoder fed by the reads of read_
    QString readFailure_;
    std::vector<uint8_t> block_ = std::vector<uint8_t>(kBlockBytes);
};

QString Conversion::OpenStreams(const QByteArray& song) {
    const QString notPlayable = QStringLiteral("The file is not a MIDI file that can be played");
    song_ = BASS_MIDI_StreamCreateFile(true, song.constData(), 0, uint64_t(song.size()), BASS_STREAM_DECODE, 0);
    if (!song_) return notPlayable + EngineError() + '.';
    if (job_.soundfont) {
        const BASS_MIDI_FONT font{job_.soundfont, -1, 0};
        if (!BASS_MIDI_StreamSetFonts(song_, &font, 1)) return ReadFailure();
    }
    // Told before the first read, the engine can render the song in segments on every core.
    if (!BASS_MIDI_StreamSetTempoFactor(song_, job_.tempoFactor))
        return QStringLiteral("The tempo cannot be set") + EngineError() + '.';
    if (job_.renderThreads > 0) BASS_MIDI_StreamSetThreads(song_, job_.renderThreads);
    for (uint32_t channel = 0; channel < kMidiChannels; ++channel)
        BASS_MIDI_StreamEvent(song_, channel, MIDI_EVENT_TRANSPOSE, uint32_t(int(kOriginalKey) + job_.semitones));
    read_ = song_;
    if (mixer_) {
        read_ = BASS_Mixer_StreamCreate(uint32_t(job_.format.sampleRate), uint32_t(job_.format.channels),
                                        BASS_STREAM_DECODE);
        if (!read_ || !BASS_Mixer_StreamAddChannel(read_, song_, BASS_MIXER_DOWNMIX))
            return QStringLiteral("The audio cannot be converted to %1 Hz with %2 channel(s)")
                       .arg(job_.format.sampleRate)
                       .arg(job_.format.channels) +
                   EngineError() + '.';
    }
    // Reading nothing tells whether the song can be rendered at all, before
    // any output is made: without a soundfont it would be silence.
    if (BASS_ChannelGetData(read_, block_.data(), 0) == BASS_FAILED32) return ReadFailure();
    return {};
}

QString Conversion::AttachEncoder() {
    const OutputFormat& format = job_.format;
    switch (format.kind) {
        case AudioFormat::Mp3:
        case AudioFormat::Ogg: {
            // The engine splits the command line at blanks outside double
            // quotes, so a quote inside the quoted path would cut it apart.
            if (job_.destination.contains(QLatin1Char('"')))
                return QStringLiteral("MP3 and Ogg file names cannot contain a double quote (\").");
            const QString command = EncoderCommandLine(format, job_.destination);
            if (!BASS_Encode_StartToFile(read_, QFile::encodeName(command).constData(), output_.constData()))
                return EncoderFailure();
            channelEncoder_ = true;
            break;
        }
        case AudioFormat::Wma:
            wmaEncoder_ = BASS_WMA_EncodeOpenFile(uint32_t(format.sampleRate), uint32_t(format.channels), 0,
                                                  uint32_t(format.bitrate), output_.constData());
            if (!wmaEncoder_) {
                if (BASS_ErrorGetCode() == BASS_ERROR_CODEC)
                    return QStringLiteral("WMA is not available at %1 Hz, %2, %3 kbit/s.")
                        .arg(format.sampleRate)
                        .arg(format.channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"))
                        .arg(format.bitrate / 1000);
                return QStringLiteral("The WMA file cannot be created") + EngineError() + '.';
            }
            break;
        case AudioFormat::Wav:
            if (!BASS_Encode_Start(read_, output_.constData(), BASS_ENCODE_PCM, nullptr, nullptr))
                return EncoderFailure();
            channelEncoder_ = true;
            break;
        case AudioFormat::None:
            break;
    }
    return {};
}

bool Conversion::Pump(ConversionObserver& observer) {
    for (;;) {
        if (BASS_ChannelIsActive(read_) == BASS_ACTIVE_STOPPED) return false;
        const uint32_t n = BASS_ChannelGetData(read_, block_.data(), kBlockBytes);
        const bool read = n != BASS_FAILED32;
        if (!read && readFailure_.isEmpty()) readFailure_ = ReadFailure();
        // An encoder that gave up (disk full, the external encoder quit) has
        // no use for the rest of the song; Close tells why.
        if (wmaEncoder_ && read && n > 0 && !BASS_WMA_EncodeWrite(wmaEncoder_, block_.data(), n)) return false;
        if (channelEncoder_ && BASS_Encode_IsActive(read_) == BASS_ACTIVE_STOPPED) return false;
        if (observer.CancelRequested()) return true;
        if (n == 0 || !read) return false;
        if (const int percent = Percent(); percent >= 0) observer.Progress(percent);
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

QString Conversion::Close() {
    QString failure = readFailure_;
    if (channelEncoder_ && !BASS_Encode_Stop(read_) && failure.isEmpty()) failure = EncoderFailure();
    if (wmaEncoder_ && !BASS_WMA_EncodeClose(wmaEncoder_) && failure.isEmpty())
        failure = QStringLiteral("The WMA file cannot be written") + EngineError() + '.';
    if (read_ != song_) BASS_StreamFree(read_);
    BASS_StreamFree(song_);
    return failure;
}

void Conversion::Abandon() {
    // A channel's encoder freed with its channel before it is stopped drops its output.
    if (wmaEncoder_) BASS_WMA_EncodeDiscard(wmaEncoder_);
    if (read_ != song_) BASS_StreamFree(read_);
    BASS_StreamFree(song_);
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
