// The developer page's bench for the engine: open and play a file at its
// own tempo, play the file browser's choice, stop, read the tempo, and a
// second tempo control that bypasses the tempo bar.
#include <QFile>
#include <QStringDecoder>
#include <cmath>

#include "app/main_window.h"
#include "convert/temp_midi.h"
#include "convert/job/tempo_factor.h"
#include "engine/audio_engine.h"
#include "player/preview_end_sync.h"
#include "player/preview_stream.h"

namespace {

constexpr int kQuickConvertPage = 4;

// Track texts are bytes in no declared encoding: UTF-8 when they are valid
// UTF-8, else Latin-1, which never fails.
QString TrackText(const char* text) {
    if (!text) return {};
    const QByteArray bytes(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : decoded;
}

}  // namespace

void TForm1::developerOpenClicked(QObject* /*Sender*/) {
    // The source list's dialog: the export reads the file chosen last in either.
    OpenDialog1.Filter = QStringLiteral("MIDI files (mid/midi/rmi/kar)|*.mid;*.midi;*.rmi;*.kar");
    OpenDialog1.MultiSelect = true;  // the first file chosen is the one opened
    OpenDialog1.Open(this, [this](bool chosen) {
        if (chosen) DeveloperOpen(OpenDialog1.FileName);
    });
}

void TForm1::DeveloperOpen(const QString& file) {
    developer.DevOpenFile = file;
    BASS_StreamFree(preview.MainStream);
    CopyToTempMidi(developer.DevOpenFile, paths.TempMidiFile);
    preview.MainStream =
        BASS_MIDI_StreamCreateFile(false, QFile::encodeName(paths.TempMidiFile).constData(), 0, 0, 0, 0);
    if (!preview.MainStream) {
        btnOpen->setText(QStringLiteral("click here to open a file..."));
        lbTitle->clear();
        ShowError(QStringLiteral("Can\"t play the file"));
        return;
    }
    btnOpen->setText(developer.DevOpenFile);
    lbTitle->setText(TrackText(BASS_ChannelGetTags(preview.MainStream, BASS_TAG_MIDI_TRACK + 0)));
    // At the song's own tempo: this bench plays without the tempo bar.
    const float seconds = BASS_ChannelBytes2Seconds(preview.MainStream, BASS_ChannelGetLength(preview.MainStream));
    ThinTrackBar1->setMaximum(int(std::nearbyint(seconds)));
    BASS_ChannelSetSync(preview.MainStream, BASS_SYNC_END, 0, PreviewEndSync, this);
    BASS_ChannelPlay(preview.MainStream, false);
}

void TForm1::developerPlayClicked(QObject* /*Sender*/) {
    // With no file chosen the path is empty, and loading it fails.
    LoadPreview(FileListBox1->SelectedPath());
    BASS_ChannelPlay(preview.MainStream, true);
}

void TForm1::developerStopClicked(QObject* /*Sender*/) { BASS_ChannelStop(preview.MainStream); }

void TForm1::developerTempoClicked(QObject* /*Sender*/) {
    const auto tempo = int32_t(BASS_MIDI_StreamGetEvent(preview.MainStream, 0, MIDI_EVENT_TEMPO));
    if (tempo <= 0) return;
    Button6->setText(QString::number(qint64(std::nearbyint(60000000.0 / double(tempo)))));
}

void TForm1::developerTempoMoved(QObject* /*Sender*/) {
    // Leaves the tempo bar, its label and the position bar as they are.
    previewTempoFactor_ = TempoFactorOf(ScrollBar2->value());
    preview.PreviewLengthText = FormatMs(ScaledPreviewLengthMs(preview.PreviewLengthMs, previewTempoFactor_));
    BASS_MIDI_StreamSetTempoFactor(preview.MainStream, previewTempoFactor_);
}

void TForm1::developerQuickConvertClicked(QObject* /*Sender*/) { PageControl1->setCurrentIndex(kQuickConvertPage); }

