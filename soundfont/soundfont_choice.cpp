#include "soundfont/soundfont_choice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <utility>

#include "app/app_paths.h"
#include "app/application.h"
#include "app/handled.h"
#include "engine/audio_engine.h"
#include "player/preview_state.h"
#include "soundfont/builtin_font.h"
#include "soundfont/builtin_font_unpacking.h"
#include "soundfont/soundfont_state.h"
#include "ui_main_window.h"

namespace {

constexpr int FormatSettingsPage = 1;

bool StartedToExtract() {
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.size() >= 2 && arguments[1] == QStringLiteral("extract");
}

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

SoundfontChoice::SoundfontChoice(Ui::TForm1& ui, QMainWindow& window, const AppPaths& paths,
                                 SoundfontState& soundfont, const PreviewState& preview, ShowBox showBox,
                                 std::function<void()> fontLoaded)
    : ui_(ui),
      window_(window),
      paths_(paths),
      soundfont_(soundfont),
      preview_(preview),
      showBox_(std::move(showBox)),
      fontLoaded_(std::move(fontLoaded)) {
    // A radio button acts when it is turned on, not off.
    connect(ui.RadioButton7, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) builtInSoundChosen(); }));
    connect(ui.RadioButton8, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) soundfontFileChosen(); }));
    connect(ui.BitBtn8, &QPushButton::clicked, this, Handled([this] { browseClicked(); }));
}

SoundfontChoice::~SoundfontChoice() = default;

void SoundfontChoice::FallBackToBuiltInChoice() {
    ui_.Edit2->clear();
    ui_.BitBtn8->setEnabled(false);
    ui_.Edit2->setEnabled(false);
    ui_.RadioButton7->setChecked(true);
}

QString SoundfontChoice::ChosenFontPath() {
    // The first start of a copy whose set-up did not unpack the built-in
    // sound does it now (the "extract" run does it itself, at its end); with
    // a user, after the window has appeared.
    if (!QFileInfo::exists(BuiltInFontFile(paths_.AppDir)) &&
        QFileInfo::exists(paths_.AppDir + QStringLiteral("gm.dat")) && !StartedToExtract()) {
        if (TApplication::Unattended())
            UnpackBuiltInFont(paths_.AppDir);
        else
            builtInFontPending_ = true;
    }
    if (!ui_.RadioButton8->isChecked()) return BuiltInFontFile(paths_.AppDir);
    ui_.BitBtn8->setEnabled(true);
    ui_.Edit2->setEnabled(true);
    if (FileExists(ui_.Edit2->text())) return ui_.Edit2->text();
    FallBackToBuiltInChoice();
    return BuiltInFontFile(paths_.AppDir);
}

void SoundfontChoice::LoadSoundFont(const QString& path) {
    if (!FileExists(path)) {
        ui_.Edit2->clear();
        ui_.RadioButton7->setChecked(true);
        return;
    }
    soundfont_.FontFile = path;
    const QByteArray file = soundfont_.FontFile.toLocal8Bit();
    const uint32_t handle = BASS_MIDI_FontInit(file.constData(), 0);
    if (handle == 0) {
        // Keeping the rejected path on show would suggest it is in use: say
        // so, and fall back to the built-in sound as for a missing file.
        showBox_(QMessageBox::Warning, QString(),
                 QStringLiteral("This file cannot be used as a soundfont:\r\n%1").arg(path));
        FallBackToBuiltInChoice();
        // The built-in sound is what the choice now says, so it is what plays.
        if (path != BuiltInFontFile(paths_.AppDir)) LoadSoundFont(BuiltInFontFile(paths_.AppDir));
        return;
    }
    if (handle == soundfont_.CurrentFont) return;
    soundfont_.DefaultFontSpec = {handle, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &soundfont_.DefaultFontSpec, 1);
    BASS_MIDI_StreamSetFonts(preview_.MainStream, &soundfont_.DefaultFontSpec, 1);
    // Freed only now, after both font sets have let go of it.
    BASS_MIDI_FontFree(soundfont_.CurrentFont);
    soundfont_.CurrentFont = handle;
    if (fontLoaded_) fontLoaded_();
}

void SoundfontChoice::builtInSoundChosen() {
    if (ui_.PageControl1->currentIndex() != FormatSettingsPage) return;
    ui_.Edit2->setEnabled(ui_.RadioButton8->isChecked());
    ui_.BitBtn8->setEnabled(ui_.RadioButton8->isChecked());
    LoadSoundFont(BuiltInFontFile(paths_.AppDir));
}

void SoundfontChoice::soundfontFileChosen() {
    if (ui_.PageControl1->currentIndex() != FormatSettingsPage) return;
    ui_.Edit2->setEnabled(ui_.RadioButton8->isChecked());
    ui_.BitBtn8->setEnabled(ui_.RadioButton8->isChecked());
    if (FileExists(ui_.Edit2->text())) {
        LoadSoundFont(ui_.Edit2->text());
    } else {
        ui_.Edit2->clear();
        ui_.BitBtn8->click();
    }
}

void SoundfontChoice::browseClicked() {
    // SF3 files are soundfonts too (the built-in one is one), so they are listed.
    OpenDialog2.Filter = QStringLiteral("Sound Font files (.sf2)|*.sf2;*.sf3");
    OpenDialog2.Open(&window_, [this](bool chosen) {
        if (chosen) {
            ui_.Edit2->setText(OpenDialog2.FileName);
            LoadSoundFont(OpenDialog2.FileName);
        }
        if (!FileExists(ui_.Edit2->text())) {
            ui_.RadioButton7->setChecked(true);
            ui_.Edit2->clear();
            // The focus must not stay on the button that is now disabled.
            ui_.ThinTrackBar3->setFocus();
        }
    });
}

void SoundfontChoice::UnpackPendingBuiltInFont() {
    if (!builtInFontPending_) return;
    builtInFontPending_ = false;
    // Nothing that needs the sound can start before it is there; the window
    // can still be closed, which waits for the unpacking.
    window_.centralWidget()->setEnabled(false);
    unpacking_ = std::make_unique<BuiltInFontUnpacking>(paths_.AppDir, &window_);
    connect(unpacking_.get(), &BuiltInFontUnpacking::Finished, this,
            Handled([this](bool unpacked) { BuiltInFontUnpacked(unpacked); }));
}

bool SoundfontChoice::HoldWindowClose() {
    if (!UnpackingBuiltInFont()) return false;
    closeAfterUnpacking_ = true;
    return true;
}

void SoundfontChoice::BuiltInFontUnpacked(bool unpacked) {
    unpacking_.release()->deleteLater();
    window_.centralWidget()->setEnabled(true);
    if (std::exchange(closeAfterUnpacking_, false)) {
        window_.close();
        return;
    }
    if (!unpacked) {
        const QString packed = paths_.AppDir + QStringLiteral("gm.dat");
        showBox_(QMessageBox::Warning, QString(),
                 QStringLiteral("The built-in sound cannot be unpacked:\r\n%1").arg(packed));
        return;
    }
    if (ui_.RadioButton7->isChecked()) LoadSoundFont(BuiltInFontFile(paths_.AppDir));
}

void SoundfontChoice::PrepareDefaultFont() {
    if (!StartedToExtract()) return;
    // A failure ends the run with a status an installer can see.
    TApplication::Terminate(UnpackBuiltInFont(paths_.AppDir) ? 0 : 1);
}
