// The preview player: Play/Pause, Stop, the position bar and its
// one-second tick. The Play button's caption is the player's state.
// The bar is not driven by the stream: the tick moves it, and the stream
// follows the bar only at Play, at Stop and when the user moves it.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include "app/main_window.h"
#include "convert/temp_midi.h"
#include "convert/job/tempo_factor.h"
#include "engine/audio_engine.h"
#include "player/bar_guard.h"
#include "player/instrument_preload.h"
#include "player/preview_end_sync.h"
#include "player/preview_stream.h"

namespace {

constexpr int kPathColumn = 2;
const QString kPlay = QStringLiteral("Play");
const QString kPause = QStringLiteral("Pause");

QTreeWidgetItem* SelectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

}  // namespace

void TForm1::LoadPreview(const QString& path) {
    preview.PreviewFile = path;
    preview.PreviewLengthMs = MidiLengthMs(preview.PreviewFile);
    previewTempoFactor_ = TempoFactorOf(ThinTrackBar2->value());
    preview.PreviewLengthText = FormatMs(ScaledPreviewLengthMs(preview.PreviewLengthMs, previewTempoFactor_));
    BASS_StreamFree(preview.MainStream);
    CopyToTempMidi(path, paths.TempMidiFile);
    preview.MainStream =
        BASS_MIDI_StreamCreateFile(false, QFile::encodeName(paths.TempMidiFile).constData(), 0, 0, 0, 0);
    developerTransposeMoved(this);
    BASS_MIDI_StreamSetTempoFactor(preview.MainStream, previewTempoFactor_);
    btnOpen->setText(path);
    const int32_t maximum = ScaledLengthSeconds();
    if (maximum >= ThinTrackBar1->minimum()) ThinTrackBar1->setMaximum(maximum);
    ThinTrackBar1->setValue(0);
    BASS_ChannelSetSync(preview.MainStream, BASS_SYNC_END, 0, PreviewEndSync, this);
}

int32_t TForm1::ScaledLengthSeconds() {
    const uint64_t length = BASS_ChannelGetLength(preview.MainStream);
    // A failed read gives -1 seconds, which leaves the bar as it is.
    if (length == ~uint64_t(0)) return -1;
    const auto scaled = uint64_t(double(length) * double(previewTempoFactor_));
    return int32_t(BASS_ChannelBytes2Seconds(preview.MainStream, scaled));
}

void TForm1::PreloadInstruments(const QTreeWidgetItem* row) {
    if (!row) return;
    if (!instrumentPreload_) instrumentPreload_ = std::make_unique<InstrumentPreload>();
    instrumentPreload_->Request(row->text(kPathColumn).toLocal8Bit());
}

void TForm1::playClicked(QObject* /*Sender*/) {
    if (BitBtn10->text() == kPause) {
        BitBtn10->setText(kPlay);
        BASS_ChannelPause(preview.MainStream);
        Timer1->stop();
        return;
    }
    const QTreeWidgetItem* row = SelectedRow(ListView1);
    if (!row) return;
    const QString path = row->text(kPathColumn);
    // Resuming keeps the stream; starting from the beginning loads it anew.
    if (preview.PreviewFile != path || ThinTrackBar1->value() == 0) LoadPreview(path);
    BitBtn10->setText(kPause);
    PositionPreviewAt(preview.MainStream, ThinTrackBar1->value(), previewTempoFactor_);
    BASS_ChannelPlay(preview.MainStream, false);
    // The first tick comes at once.
    Timer1->setInterval(1);
    Timer1->start();
}

void TForm1::stopClicked(QObject* /*Sender*/) {
    Timer1->stop();
    BASS_ChannelStop(preview.MainStream);
    ThinTrackBar1->setValue(0);
    BASS_ChannelSetPosition(preview.MainStream, BASS_ChannelSeconds2Bytes(preview.MainStream, 0.0f));
    BitBtn10->setText(kPlay);
    for (int panel = 0; panel < 3; ++panel) StatusPanel(panel)->clear();
}

void TForm1::listRowDoubleClicked(QObject* /*Sender*/) {
    const QTreeWidgetItem* row = SelectedRow(ListView1);
    if (!row) return;
    LoadPreview(row->text(kPathColumn));
    stopClicked(BitBtn11);
    playClicked(BitBtn10);
}

void TForm1::playerTicked(QObject* /*Sender*/) {
    Timer1->setInterval(1000);
    BarGuard guard(ThinTrackBar1);
    // Panel 0 shows the second that starts now; the bar is already one ahead.
    StatusPanel(0)->setText(PositionText());
    StatusPanel(2)->setText(QFileInfo(preview.PreviewFile).fileName());
    StatusPanel(1)->setText(BpmText(preview.MainStream));
    ThinTrackBar1->setValue(ThinTrackBar1->value() + 1);
}

QString TForm1::PositionText() {
    return FormatMs(ThinTrackBar1->value() * 1000) + QStringLiteral(" / ") + preview.PreviewLengthText;
}

void TForm1::positionBarMoved(QObject* /*Sender*/) {
    if (ThinTrackBar1->Tag == 1) return;
    PositionPreviewAt(preview.MainStream, ThinTrackBar1->value(), previewTempoFactor_);
    StatusPanel(0)->setText(PositionText());
    StatusPanel(1)->setText(BpmText(preview.MainStream));
    Label1->setText(QStringLiteral("Tempo %1%").arg(ThinTrackBar2->value()));
}
