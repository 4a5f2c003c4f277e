#include "ui/developer_page.h"

#include <QFile>
#include <QStringDecoder>
#include <cmath>

#include "app/app_paths.h"
#include "app/handled.h"
#include "app/text/whole_number.h"
#include "app/widgets/open_dialog.h"
#include "convert/job/tempo_factor.h"
#include "convert/temp_midi.h"
#include "engine/audio_engine.h"
#include "player/preview_end_sync.h"
#include "player/preview_player.h"
#include "player/preview_state.h"
#include "player/tempo_key_volume.h"
#include "ui/developer_state.h"
#include "ui_main_window.h"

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

DeveloperPage::DeveloperPage(Ui::TForm1& ui, QWidget& window, const AppPaths& paths, PreviewState& preview,
                             DeveloperState& developer, TOpenDialog& openDialog, PreviewPlayer& player,
                             const TempoKeyVolume& tempoKey, ShowError showError, ExportFile exportFile)
    : ui_(ui),
      window_(window),
      paths_(paths),
      preview_(preview),
      developer_(developer),
      openDialog_(openDialog),
      player_(player),
      tempoKey_(tempoKey),
      showError_(std::move(showError)),
      exportFile_(std::move(exportFile)) {
    connect(ui.ScrollBar1, &QScrollBar::valueChanged, this, Handled([this] { transposeMoved(); }));
    connect(ui.Edit4, &QLineEdit::textChanged, this, Handled([this] { qualityEdited(); }));
    connect(ui.btnOpen, &QPushButton::clicked, this, Handled([this] { openClicked(); }));
    connect(ui.Button1, &QPushButton::clicked, this, Handled([this] { exportClicked(); }));
    connect(ui.Button4, &QPushButton::clicked, this, Handled([this] { playClicked(); }));
    connect(ui.Button5, &QPushButton::clicked, this, Handled([this] { stopClicked(); }));
    connect(ui.Button6, &QPushButton::clicked, this, Handled([this] { tempoClicked(); }));
    connect(ui.ScrollBar2, &QScrollBar::valueChanged, this, Handled([this] { tempoMoved(); }));
    connect(ui.Button8, &QPushButton::clicked, this, Handled([this] { quickConvertClicked(); }));
}

void DeveloperPage::PreviewLoaded(const QString& path) {
    ui_.Label2->setText(QString::number(ui_.ScrollBar1->value()));
    ui_.btnOpen->setText(path);
}

void DeveloperPage::transposeMoved() {
    ui_.Label2->setText(QString::number(ui_.ScrollBar1->value()));
    // The key always comes from the key list; the bar's own position only shows.
    tempoKey_.SendKey(preview_.MainStream);
}

void DeveloperPage::qualityEdited() {
    // The bar clamps the number to -1..10 and writes its position back.
    ui_.ThinTrackBar3->setValue(WholeNumber(ui_.Edit4->text()));
}

void DeveloperPage::openClicked() {
    // The source list's dialog: the export reads the file chosen last in either.
    openDialog_.Filter = QStringLiteral("MIDI files (mid/midi/rmi/kar)|*.mid;*.midi;*.rmi;*.kar");
    openDialog_.MultiSelect = true;  // the first file chosen is the one opened
    openDialog_.Open(&window_, [this](bool chosen) {
        if (chosen) Open(openDialog_.FileName);
    });
}

void DeveloperPage::Open(const QString& file) {
    developer_.DevOpenFile = file;
    BASS_StreamFree(preview_.MainStream);
    CopyToTempMidi(developer_.DevOpenFile, paths_.TempMidiFile);
    preview_.MainStream =
        BASS_MIDI_StreamCreateFile(false, QFile::encodeName(paths_.TempMidiFile).constData(), 0, 0, 0, 0);
    if (!preview_.MainStream) {
        ui_.btnOpen->setText(QStringLiteral("click here to open a file..."));
        ui_.lbTitle->clear();
        showError_(QStringLiteral("Can\"t play the file"));
        return;
    }
    ui_.btnOpen->setText(developer_.DevOpenFile);
    ui_.lbTitle->setText(TrackText(BASS_ChannelGetTags(preview_.MainStream, BASS_TAG_MIDI_TRACK + 0)));
    // At the song's own tempo: this bench plays without the tempo bar.
    const float seconds = BASS_ChannelBytes2Seconds(preview_.MainStream, BASS_ChannelGetLength(preview_.MainStream));
    ui_.ThinTrackBar1->setMaximum(int(std::nearbyint(seconds)));
    BASS_ChannelSetSync(preview_.MainStream, BASS_SYNC_END, 0, PreviewEndSync, &player_);
    BASS_ChannelPlay(preview_.MainStream, false);
}

void DeveloperPage::exportClicked() {
    // The conversion takes MainStream: the player stops as for a batch,
    // rather than showing a stream that is gone as still playing.
    player_.stopClicked();
    BASS_StreamFree(preview_.MainStream);
    exportFile_(openDialog_.FileName, ui_.ComboBox1->currentText());
}

void DeveloperPage::playClicked() {
    // With no file chosen the path is empty, and loading it fails.
    player_.LoadPreview(ui_.FileListBox1->SelectedPath());
    BASS_ChannelPlay(preview_.MainStream, true);
}

void DeveloperPage::stopClicked() { BASS_ChannelStop(preview_.MainStream); }

void DeveloperPage::tempoClicked() {
    const auto tempo = int32_t(BASS_MIDI_StreamGetEvent(preview_.MainStream, 0, MIDI_EVENT_TEMPO));
    if (tempo <= 0) return;
    ui_.Button6->setText(QString::number(qint64(std::nearbyint(60000000.0 / double(tempo)))));
}

void DeveloperPage::tempoMoved() {
    // Leaves the tempo bar, its label and the position bar as they are.
    player_.SetStreamTempo(TempoFactorOf(ui_.ScrollBar2->value()));
}

void DeveloperPage::quickConvertClicked() { ui_.PageControl1->setCurrentIndex(kQuickConvertPage); }
