/*
 * Plays, pauses and stops the preview's stream, advances the position bar once a second, and keeps
 * bar, stream and status panels in step with the tempo. LoadPreview copies the chosen file to the
 * temporary MIDI file and opens a new stream from that copy, freeing the old one. playClicked,
 * stopClicked and the tick then act on PreviewState::MainStream. Bar moves made from code are
 * wrapped in BarGuard, so positionBarMoved ignores them and only the user's moves reposition the
 * stream. The end sync registered at load returns through StreamEnded.
 */
#include "player/preview_player.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <cmath>

#include "app/app_paths.h"
#include "app/handled.h"
#include "convert/temp_midi.h"
#include "engine/audio_engine.h"
#include "player/bar_guard.h"
#include "player/instrument_preload.h"
#include "player/preview_end_sync.h"
#include "player/preview_state.h"
#include "player/preview_stream.h"
#include "player/tempo_key_volume.h"
#include "sources/midi_length.h"
#include "ui_main_window.h"

namespace {

// The list's column that holds the file path each row plays.
constexpr int kPathColumn = 2;
const QString kPlay = QStringLiteral("Play");
const QString kPause = QStringLiteral("Pause");

// Only the first selected row counts; null when nothing is selected.
QTreeWidgetItem* SelectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

}  // namespace

PreviewPlayer::PreviewPlayer(Ui::TForm1& ui, QTimer& tick, StatusPanels panels, const AppPaths& paths,
                             PreviewState& preview, const TempoKeyVolume& tempoKey)
    : ui_(ui), tick_(tick), panels_(panels), paths_(paths), preview_(preview), tempoKey_(tempoKey) {
    connect(ui.BitBtn10, &QPushButton::clicked, this, Handled([this] { playClicked(); }));
    connect(ui.BitBtn11, &QPushButton::clicked, this, Handled([this] { stopClicked(); }));
    connect(ui.ListView1, &QTreeWidget::itemDoubleClicked, this, Handled([this] { listRowDoubleClicked(); }));
    connect(ui.ListView1, &QTreeWidget::currentItemChanged, this,
            Handled([this](QTreeWidgetItem* row) { PreloadInstruments(row); }));
    connect(&tick, &QTimer::timeout, this, Handled([this] { playerTicked(); }));
    connect(ui.ThinTrackBar1, &TThinTrackBar::valueChanged, this, Handled([this] { positionBarMoved(); }));
}

PreviewPlayer::~PreviewPlayer() = default;

void PreviewPlayer::LoadPreview(const QString& path) {
    preview_.PreviewFile = path;
    preview_.PreviewLengthMs = MidiLengthMs(preview_.PreviewFile);
    tempoFactor_ = tempoKey_.TempoFactor();
    // The length text is computed before the stream exists, from the MIDI length at the factor now
    // set.
    preview_.PreviewLengthText = FormatMs(ScaledPreviewLengthMs(preview_.PreviewLengthMs, tempoFactor_));
    // The old stream is freed before its handle is replaced, so one preview stream is open at a
    // time.
    BASS_StreamFree(preview_.MainStream);
    CopyToTempMidi(path, paths_.TempMidiFile);
    preview_.MainStream =
        BASS_MIDI_StreamCreateFile(false, QFile::encodeName(paths_.TempMidiFile).constData(), 0, 0, 0, 0);
    // Key and tempo are applied to each new stream, since a stream made from the file starts at
    // its own key and tempo.
    tempoKey_.SendKey(preview_.MainStream);
    BASS_MIDI_StreamSetTempoFactor(preview_.MainStream, tempoFactor_);
    if (loaded_) loaded_(path);
    const int32_t maximum = ScaledLengthSeconds();
    // A failed length read gives -1, which is skipped whenever it is below the bar's minimum.
    if (maximum >= ui_.ThinTrackBar1->minimum()) ui_.ThinTrackBar1->setMaximum(maximum);
    ui_.ThinTrackBar1->setValue(0);
    // `this` is the sync's user value, which PreviewEndSync casts back to post StreamEnded.
    BASS_ChannelSetSync(preview_.MainStream, BASS_SYNC_END, 0, PreviewEndSync, this);
}

// The stream's length in bytes is scaled by the factor and then converted to seconds. For example,
// a 120-second stream at factor 0.5 gives a maximum of 60.
int32_t PreviewPlayer::ScaledLengthSeconds() {
    const uint64_t length = BASS_ChannelGetLength(preview_.MainStream);
    // A failed read gives -1 seconds, which leaves the bar as it is.
    if (length == ~uint64_t(0)) return -1;
    const auto scaled = uint64_t(double(length) * double(tempoFactor_));
    return int32_t(BASS_ChannelBytes2Seconds(preview_.MainStream, scaled));
}

void PreviewPlayer::PreloadInstruments(const QTreeWidgetItem* row) {
    if (!row) return;
    // Created at the first selection; after StopPreloading, the next selection creates a new one.
    if (!instrumentPreload_) instrumentPreload_ = std::make_unique<InstrumentPreload>();
    instrumentPreload_->Request(row->text(kPathColumn).toLocal8Bit());
}

void PreviewPlayer::StopPreloading() { instrumentPreload_.reset(); }

void PreviewPlayer::playClicked() {
    // A Pause caption means the stream is playing, so this click pauses it. The stream keeps its
    // place, and the bar keeps its value for the resume.
    if (ui_.BitBtn10->text() == kPause) {
        ui_.BitBtn10->setText(kPlay);
        BASS_ChannelPause(preview_.MainStream);
        tick_.stop();
        return;
    }
    const QTreeWidgetItem* row = SelectedRow(ui_.ListView1);
    if (!row) return;
    const QString path = row->text(kPathColumn);
    // Resuming keeps the stream; starting from the beginning loads it anew.
    if (preview_.PreviewFile != path || ui_.ThinTrackBar1->value() == 0) LoadPreview(path);
    ui_.BitBtn10->setText(kPause);
    PositionPreviewAt(preview_.MainStream, ui_.ThinTrackBar1->value(), tempoFactor_);
    BASS_ChannelPlay(preview_.MainStream, false);
    // The first tick comes at once.
    tick_.setInterval(1);
    tick_.start();
}

void PreviewPlayer::stopClicked() {
    tick_.stop();
    BASS_ChannelStop(preview_.MainStream);
    // The panels are cleared last, after anything the bar's change handler may have written. An
    // empty panel 0 is what TempoChanged reads as stopped.
    ui_.ThinTrackBar1->setValue(0);
    BASS_ChannelSetPosition(preview_.MainStream, BASS_ChannelSeconds2Bytes(preview_.MainStream, 0.0f));
    ui_.BitBtn10->setText(kPlay);
    for (QLabel* panel : panels_) panel->clear();
}

void PreviewPlayer::listRowDoubleClicked() {
    const QTreeWidgetItem* row = SelectedRow(ui_.ListView1);
    if (!row) return;
    LoadPreview(row->text(kPathColumn));
    // Stopping sets the caption to Play and the bar to 0, so playClicked starts from the beginning
    // rather than pausing.
    stopClicked();
    playClicked();
}

void PreviewPlayer::playerTicked() {
    tick_.setInterval(1000);
    // The guard keeps the one-second advance from repositioning the stream.
    BarGuard guard(ui_.ThinTrackBar1);
    // Panel 0 shows the second that starts now; the bar is already one ahead.
    panels_[0]->setText(PositionText());
    panels_[2]->setText(QFileInfo(preview_.PreviewFile).fileName());
    panels_[1]->setText(BpmText(preview_.MainStream));
    ui_.ThinTrackBar1->setValue(ui_.ThinTrackBar1->value() + 1);
}

QString PreviewPlayer::PositionText() {
    // The bar counts whole seconds; for example, a value of 65 gives 65000 ms.
    return FormatMs(ui_.ThinTrackBar1->value() * 1000) + QStringLiteral(" / ") + preview_.PreviewLengthText;
}

void PreviewPlayer::positionBarMoved() {
    // Tag 1 is set by a live BarGuard: the move came from code.
    if (ui_.ThinTrackBar1->Tag == 1) return;
    PositionPreviewAt(preview_.MainStream, ui_.ThinTrackBar1->value(), tempoFactor_);
    panels_[0]->setText(PositionText());
    panels_[1]->setText(BpmText(preview_.MainStream));
    ui_.Label1->setText(QStringLiteral("Tempo %1%").arg(ui_.ThinTrackBar2->value()));
}

void PreviewPlayer::StreamEnded(uint32_t stream) {
    // Meanwhile the user may have stopped, reloaded or replayed, or a
    // conversion may have taken the preview's stream: the end then no longer
    // concerns the player.
    if (stream != preview_.MainStream) return;
    // By the time the queued end arrives, the same handle may have been played again.
    if (BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING) return;
    // Example: after a Stop, the tick is inactive and the bar is at 0, so the stop is not
    // repeated.
    const bool alreadyStopped = !tick_.isActive() && ui_.ThinTrackBar1->value() == 0;
    if (alreadyStopped) return;
    stopClicked();
}

void PreviewPlayer::TempoChanged(float factor) {
    tempoFactor_ = factor;
    // The bar is moved to the same place in the new time scale, which must
    // not position the stream.
    BarGuard guard(ui_.ThinTrackBar1);
    const int32_t maximum = ScaledLengthSeconds();
    if (maximum >= ui_.ThinTrackBar1->minimum()) ui_.ThinTrackBar1->setMaximum(maximum);
    preview_.PreviewLengthText = FormatMs(ScaledPreviewLengthMs(preview_.PreviewLengthMs, tempoFactor_));
    // No stream was ever opened: nothing to scale or to measure.
    if (preview_.MainStream == 0) return;
    BASS_MIDI_StreamSetTempoFactor(preview_.MainStream, tempoFactor_);
    const float streamSeconds =
        BASS_ChannelBytes2Seconds(preview_.MainStream, BASS_ChannelGetPosition(preview_.MainStream));
    // The bar is the stream's position times the factor; for example, 40 stream seconds at 1.25
    // gives bar 50.
    ui_.ThinTrackBar1->setValue(int(std::nearbyint(double(streamSeconds) * double(tempoFactor_))));
    // An empty panel 0 means the player is stopped, and it stays blank.
    if (!panels_[0]->text().isEmpty()) {
        panels_[0]->setText(PositionText());
        panels_[1]->setText(BpmText(preview_.MainStream));
    }
}

// Unlike TempoChanged, this sets no guard and does not touch the bar's maximum or value.
void PreviewPlayer::SetStreamTempo(float factor) {
    tempoFactor_ = factor;
    preview_.PreviewLengthText = FormatMs(ScaledPreviewLengthMs(preview_.PreviewLengthMs, tempoFactor_));
    BASS_MIDI_StreamSetTempoFactor(preview_.MainStream, tempoFactor_);
}
