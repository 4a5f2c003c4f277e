// One MIDI file into one audio file, at the tempo and key of the player's
// controls and in the format the settings page describes. Runs on the
// user-interface thread and serves pending window messages after every
// block, so the progress window's Cancel answers within one block.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "app/forms.h"
#include "app/main_window.h"
#include "app/shared_state.h"
#include "convert/conversion_failure.h"
#include "convert/progress_window.h"
#include "convert/temp_midi.h"
#include "convert/tempo_sync.h"
#include "engine/audio_engine.h"

namespace {

constexpr qsizetype kLongestReason = 300;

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

// The streams and encoder of one conversion. Each step returns an empty
// text or why the conversion cannot go on; Close undoes whatever was opened.
class Conversion {
public:
    Conversion(TForm1& form, const QString& outputPath, const QString& formatName)
        : form_(form), outputPath_(outputPath), output_(QFile::encodeName(outputPath)), format_(formatName) {}

    QString OpenStreams();
    QString AttachEncoder();
    // Reads the song to its end or until Cancel, moving the progress bar.
    void Pump();
    QString Close();

private:
    void ShowProgress() const;

    TForm1& form_;
    const QString outputPath_;
    const QByteArray output_;
    const QString format_;
    // This conversion's own streams. The globals name them too (the tempo
    // syncs find their stream there), but a handler run from the message
    // passes may reuse the globals for another stream.
    uint32_t mainStream_ = 0;
    uint32_t sourceStream_ = 0;
    uint32_t wmaEncoder_ = 0;
    bool channelEncoder_ = false;  // an encoder fed by the reads of mainStream_
    QString readFailure_;          // why a read of mainStream_ failed
};

QString Conversion::OpenStreams() {
    const QByteArray midiFile = QFile::encodeName(TempMidiFile);
    // The song starts at the scaled tempo too: a song without tempo events,
    // or the part before its first one, plays at the tempo the user set.
    const uint32_t startTempo = ScaledTempo(int32_t(MIDI_DEFAULT_TEMPO));
    const uint32_t syncType = BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT;
    auto openSong = [&] {
        const uint32_t song = BASS_MIDI_StreamCreateFile(false, midiFile.constData(), 0, 0, BASS_STREAM_DECODE, 0);
        // What the tempo syncs will do, told ahead: the engine can then render
        // the song in segments on every core.
        if (song) BASS_MIDI_StreamSetTempoFactor(song, TempoFactor);
        return song;
    };
    const QString notPlayable = QStringLiteral("The file is not a MIDI file that can be played");
    if (UseMixer) {
        SourceStream = sourceStream_ = openSong();
        if (!sourceStream_) return notPlayable + EngineError() + '.';
        BaseTempo = int32_t(MIDI_DEFAULT_TEMPO);
        BASS_MIDI_StreamEvent(sourceStream_, 0, MIDI_EVENT_TEMPO, startTempo);
        BASS_ChannelSetSync(sourceStream_, syncType, MIDI_EVENT_TEMPO, SourceTempoSync, nullptr);
        BASS_MIDI_StreamEvent(sourceStream_, 0, MIDI_EVENT_TEMPO, startTempo);
        form_.SendKey(sourceStream_);
        MainStream = mainStream_ =
            BASS_Mixer_StreamCreate(uint32_t(OutSampleRate), uint32_t(OutChannels), BASS_STREAM_DECODE);
        if (!mainStream_ || !BASS_Mixer_StreamAddChannel(mainStream_, sourceStream_, BASS_MIXER_DOWNMIX))
            return QStringLiteral("The audio cannot be converted to %1 Hz with %2 channel(s)")
                       .arg(OutSampleRate)
                       .arg(OutChannels) +
                   EngineError() + '.';
    } else {
        MainStream = mainStream_ = openSong();
        if (!mainStream_) return notPlayable + EngineError() + '.';
        BASS_MIDI_StreamEvent(mainStream_, 0, MIDI_EVENT_TEMPO, startTempo);
        BASS_ChannelSetSync(mainStream_, syncType, MIDI_EVENT_TEMPO, TempoSync, nullptr);
        BaseTempo = int32_t(MIDI_DEFAULT_TEMPO);
        BASS_MIDI_StreamEvent(mainStream_, 0, MIDI_EVENT_TEMPO, startTempo);
        form_.ScrollBar1Change(&form_);
    }
    // Reading nothing tells whether the song can be rendered at all, before
    // any output is made: without a soundfont it would be silence.
    if (BASS_ChannelGetData(mainStream_, PumpBuffer, 0) == BASS_FAILED32) return ReadFailure();
    return {};
}

QString Conversion::AttachEncoder() {
    const bool ogg = format_ == QLatin1String("Ogg");
    const bool mp3 = format_ == QLatin1String("Mp3");
    if (ogg || mp3) {
        // The engine splits the command line at blanks outside double
        // quotes, so a quote inside the quoted path would cut it apart.
        if (outputPath_.contains(QLatin1Char('"')))
            return QStringLiteral("MP3 and Ogg file names cannot contain a double quote (\").");
        const QString command = ogg ? form_.MakeOggencCommand(OutSampleRate, OutBitrate, outputPath_, OutChannels)
                                    : form_.MakeLameCommand(OutSampleRate, OutBitrate, outputPath_, OutChannels);
        if (!BASS_Encode_StartToFile(mainStream_, QFile::encodeName(command).constData(), output_.constData()))
            return EncoderFailure();
        channelEncoder_ = true;
    } else if (format_ == QLatin1String("Wma")) {
        wmaEncoder_ = BASS_WMA_EncodeOpenFile(uint32_t(OutSampleRate), uint32_t(OutChannels), 0, uint32_t(OutBitrate),
                                              output_.constData());
        if (!wmaEncoder_) {
            if (BASS_ErrorGetCode() == BASS_ERROR_CODEC)
                return QStringLiteral("WMA is not available at %1 Hz, %2, %3 kbit/s.")
                    .arg(OutSampleRate)
                    .arg(OutChannels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"))
                    .arg(OutBitrate / 1000);
            return QStringLiteral("The WMA file cannot be created") + EngineError() + '.';
        }
    } else if (format_ == QLatin1String("Wav")) {
        if (!BASS_Encode_Start(mainStream_, output_.constData(), BASS_ENCODE_PCM, nullptr, nullptr))
            return EncoderFailure();
        channelEncoder_ = true;
    }
    return {};
}

void Conversion::Pump() {
    for (;;) {
        if (BASS_ChannelIsActive(mainStream_) == BASS_ACTIVE_STOPPED) break;
        const uint32_t n = BASS_ChannelGetData(mainStream_, PumpBuffer, PumpBlockBytes);
        const bool read = n != BASS_FAILED32;
        if (!read && readFailure_.isEmpty()) readFailure_ = ReadFailure();
        // An encoder that gave up (disk full, the external encoder quit) has
        // no use for the rest of the song; Close tells why.
        if (wmaEncoder_ && read && n > 0 && !BASS_WMA_EncodeWrite(wmaEncoder_, PumpBuffer, n)) break;
        if (channelEncoder_ && BASS_Encode_IsActive(mainStream_) == BASS_ACTIVE_STOPPED) break;
        QCoreApplication::processEvents();
        if (CancelRequested || n == 0 || !read) break;
        ShowProgress();
    }
}

// Positions and lengths count the song at its own tempo, so the bar runs
// from 0 to 100 over the song whatever the tempo.
void Conversion::ShowProgress() const {
    const uint64_t position =
        UseMixer ? BASS_Mixer_ChannelGetPosition(sourceStream_) : BASS_ChannelGetPosition(mainStream_);
    const uint64_t length = BASS_ChannelGetLength(UseMixer ? sourceStream_ : mainStream_);
    if (position == BASS_FAILED64 || length == BASS_FAILED64 || length == 0) return;
    const double percent = std::nearbyint(double(position) / double(length) * 100.0);
    Form3->ProgressBar1->setValue(int(std::clamp(percent, 0.0, 100.0)));
}

QString Conversion::Close() {
    QString failure;
    // Freed by someone else while the messages were served: the engine has
    // dropped its encoder with it, and what was written is not the song.
    const bool streamGone = mainStream_ && BASS_ChannelGetLength(mainStream_) == BASS_FAILED64 &&
                            BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
    if (streamGone) failure = QStringLiteral("The conversion was interrupted: its stream was closed.");
    else if (!readFailure_.isEmpty()) failure = readFailure_;
    else if (channelEncoder_ && !BASS_Encode_Stop(mainStream_)) failure = EncoderFailure();
    if (wmaEncoder_ && !BASS_WMA_EncodeClose(wmaEncoder_) && failure.isEmpty())
        failure = QStringLiteral("The WMA file cannot be written") + EngineError() + '.';
    BASS_StreamFree(mainStream_);
    BASS_StreamFree(sourceStream_);
    // The globals forget these streams, unless they already name others.
    uint32_t mine = mainStream_;
    MainStream.compare_exchange_strong(mine, 0);
    mine = sourceStream_;
    SourceStream.compare_exchange_strong(mine, 0);
    return failure;
}

}  // namespace

void TForm1::ConvertFile(const QString& outputPath, const QString& sourcePath, const QString& formatName) {
    // The message passes of a conversion can reach a handler that converts
    // (the developer page's export); two conversions would share the globals.
    if (converting_) throw ConversionFailure(QStringLiteral("Another conversion is running."));
    converting_ = true;
    const auto done = qScopeGuard([this] { converting_ = false; });
    TempoFactor = 100.0f / float(ThinTrackBar2->value());
    // The preview reads the same working file.
    BASS_StreamFree(MainStream);
    ReadFormatSettings();
    CopyToTempMidi(sourcePath);
    UseMixer = (OutSampleRate != EngineRate || OutChannels == 1) ? 1 : 0;

    Conversion conversion(*this, outputPath, formatName);
    QString failure = conversion.OpenStreams();
    if (failure.isEmpty()) failure = conversion.AttachEncoder();
    bool cancelled = false;
    if (failure.isEmpty()) {
        CancelRequested = 0;
        conversion.Pump();
        cancelled = CancelRequested == 1;
    }
    const QString closing = conversion.Close();
    if (failure.isEmpty()) failure = closing;

    if (cancelled) {
        if (Form3->CheckBox1->isChecked()) Form3->DeleteCreatedFiles();
        return;
    }
    if (!failure.isEmpty()) throw ConversionFailure(failure);
}
