// The choice between the built-in soundfont and the user's own file, loading
// it into the engine, and the one-off "extract" run that unpacks the built-in
// soundfont.
#include <QCoreApplication>
#include <QFileInfo>
#include <utility>

#include "app/application.h"
#include "app/handled.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "engine/audio_engine.h"
#include "soundfont/builtin_font.h"
#include "soundfont/builtin_font_unpacking.h"

namespace {

constexpr int FormatSettingsPage = 1;

bool StartedToExtract() {
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.size() >= 2 && arguments[1] == QStringLiteral("extract");
}

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// The user's file is unusable: the built-in choice, with an empty, disabled path box.
void FallBackToBuiltInChoice(TForm1& form) {
    form.Edit2->clear();
    form.BitBtn8->setEnabled(false);
    form.Edit2->setEnabled(false);
    form.RadioButton7->setChecked(true);
}

}  // namespace

void TForm1::GetSoundFontPath(QString& path) {
    // The first start of a copy whose set-up did not unpack the built-in
    // sound does it now (the "extract" run does it itself, at its end); with
    // a user, after the window has appeared.
    if (!QFileInfo::exists(BuiltInFontFile(paths.AppDir)) &&
        QFileInfo::exists(paths.AppDir + QStringLiteral("gm.dat")) &&
        !StartedToExtract()) {
        if (TApplication::Unattended())
            UnpackBuiltInFont(paths.AppDir);
        else
            builtInFontPending_ = true;
    }
    path = BuiltInFontFile(paths.AppDir);
    if (!RadioButton8->isChecked()) return;
    path = Edit2->text();
    BitBtn8->setEnabled(true);
    Edit2->setEnabled(true);
    if (!FileExists(Edit2->text())) {
        FallBackToBuiltInChoice(*this);
        path = BuiltInFontFile(paths.AppDir);
    }
}

void TForm1::LoadSoundFont(const QString& path) {
    if (!FileExists(path)) {
        Edit2->clear();
        RadioButton7->setChecked(true);
        return;
    }
    soundfont.FontFile = path;
    const QByteArray file = soundfont.FontFile.toLocal8Bit();
    const uint32_t handle = BASS_MIDI_FontInit(file.constData(), 0);
    if (handle == 0) {
        // Keeping the rejected path on show would suggest it is in use: say
        // so, and fall back to the built-in sound as for a missing file.
        ShowBox(QMessageBox::Warning, QString(),
                QStringLiteral("This file cannot be used as a soundfont:\r\n%1").arg(path));
        FallBackToBuiltInChoice(*this);
        // The built-in sound is what the choice now says, so it is what plays.
        if (path != BuiltInFontFile(paths.AppDir)) LoadSoundFont(BuiltInFontFile(paths.AppDir));
        return;
    }
    if (handle == soundfont.CurrentFont) return;
    soundfont.DefaultFontSpec = {handle, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &soundfont.DefaultFontSpec, 1);
    BASS_MIDI_StreamSetFonts(preview.MainStream, &soundfont.DefaultFontSpec, 1);
    // Freed only now, after both font sets have let go of it.
    BASS_MIDI_FontFree(soundfont.CurrentFont);
    soundfont.CurrentFont = handle;
    volumeBarMoved(this);
}

void TForm1::builtInSoundChosen(QObject* /*Sender*/) {
    if (PageControl1->currentIndex() != FormatSettingsPage) return;
    Edit2->setEnabled(RadioButton8->isChecked());
    BitBtn8->setEnabled(RadioButton8->isChecked());
    LoadSoundFont(BuiltInFontFile(paths.AppDir));
}

void TForm1::soundfontFileChosen(QObject* /*Sender*/) {
    if (PageControl1->currentIndex() != FormatSettingsPage) return;
    Edit2->setEnabled(RadioButton8->isChecked());
    BitBtn8->setEnabled(RadioButton8->isChecked());
    if (FileExists(Edit2->text())) {
        LoadSoundFont(Edit2->text());
    } else {
        Edit2->clear();
        BitBtn8->click();
    }
}

void TForm1::browseSoundfontClicked(QObject* /*Sender*/) {
    // SF3 files are soundfonts too (the built-in one is one), so they are listed.
    OpenDialog2.Filter = QStringLiteral("Sound Font files (.sf2)|*.sf2;*.sf3");
    OpenDialog2.Open(this, [this](bool chosen) {
        if (chosen) {
            Edit2->setText(OpenDialog2.FileName);
            LoadSoundFont(OpenDialog2.FileName);
        }
        if (!FileExists(Edit2->text())) {
            RadioButton7->setChecked(true);
            Edit2->clear();
            // The focus must not stay on the button that is now disabled.
            ThinTrackBar3->setFocus();
        }
    });
}

void TForm1::UnpackPendingBuiltInFont() {
    if (!builtInFontPending_) return;
    builtInFontPending_ = false;
    // Nothing that needs the sound can start before it is there; the window
    // can still be closed, which waits for the unpacking.
    centralWidget()->setEnabled(false);
    builtInFontUnpacking_ = std::make_unique<BuiltInFontUnpacking>(paths.AppDir, this);
    connect(builtInFontUnpacking_.get(), &BuiltInFontUnpacking::Finished, this,
            Handled([this](bool unpacked) { BuiltInFontUnpacked(unpacked); }));
}

bool TForm1::UnpackingBuiltInFont() const { return builtInFontUnpacking_ != nullptr; }

void TForm1::BuiltInFontUnpacked(bool unpacked) {
    builtInFontUnpacking_.release()->deleteLater();
    centralWidget()->setEnabled(true);
    if (std::exchange(closeAfterUnpacking_, false)) {
        close();
        return;
    }
    if (!unpacked) {
        const QString packed = paths.AppDir + QStringLiteral("gm.dat");
        ShowBox(QMessageBox::Warning, QString(),
                QStringLiteral("The built-in sound cannot be unpacked:\r\n%1").arg(packed));
        return;
    }
    if (RadioButton7->isChecked()) LoadSoundFont(BuiltInFontFile(paths.AppDir));
}

void TForm1::PrepareDefaultFont() {
    if (!StartedToExtract()) return;
    // A failure ends the run with a status an installer can see.
    TApplication::Terminate(UnpackBuiltInFont(paths.AppDir) ? 0 : 1);
}
