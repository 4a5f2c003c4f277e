// The choice between the built-in soundfont and the user's own file, loading
// it into the engine, and the one-off "extract" run that unpacks the built-in
// soundfont.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <thread>

#include "app/application.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/shared_state.h"
#include "engine/audio_engine.h"
#include "soundfont/builtin_font.h"

namespace {

constexpr int FormatSettingsPage = 1;

QString BuiltInFontPath() { return BuiltInFontFile(AppDir); }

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
    if (!QFileInfo::exists(BuiltInFontPath()) && QFileInfo::exists(AppDir + QStringLiteral("gm.dat")) &&
        !StartedToExtract()) {
        if (TApplication::Unattended())
            UnpackBuiltInFont(AppDir);
        else
            builtInFontPending_ = true;
    }
    path = BuiltInFontPath();
    if (!RadioButton8->isChecked()) return;
    path = Edit2->text();
    BitBtn8->setEnabled(true);
    Edit2->setEnabled(true);
    if (!FileExists(Edit2->text())) {
        FallBackToBuiltInChoice(*this);
        path = BuiltInFontPath();
    }
}

void TForm1::LoadSoundFont(const QString& path) {
    if (!FileExists(path)) {
        Edit2->clear();
        RadioButton7->setChecked(true);
        return;
    }
    FontFile = path;
    const QByteArray file = FontFile.toLocal8Bit();
    const uint32_t handle = BASS_MIDI_FontInit(file.constData(), 0);
    if (handle == 0) {
        // Keeping the rejected path on show would suggest it is in use: say
        // so, and fall back to the built-in sound as for a missing file.
        ShowMessageBox(this, QMessageBox::Warning, QString(),
                       QStringLiteral("This file cannot be used as a soundfont:\r\n%1").arg(path));
        FallBackToBuiltInChoice(*this);
        // The built-in sound is what the choice now says, so it is what plays.
        if (path != BuiltInFontPath()) LoadSoundFont(BuiltInFontPath());
        return;
    }
    if (handle == CurrentFont) return;
    DefaultFontSpec = {handle, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &DefaultFontSpec, 1);
    BASS_MIDI_StreamSetFonts(MainStream, &DefaultFontSpec, 1);
    // Freed only now, after both font sets have let go of it.
    BASS_MIDI_FontFree(CurrentFont);
    CurrentFont = handle;
    ThinTrackBar4Change(this);
}

void TForm1::RadioButton7Click(QObject* /*Sender*/) {
    if (PageControl1->currentIndex() != FormatSettingsPage) return;
    Edit2->setEnabled(RadioButton8->isChecked());
    BitBtn8->setEnabled(RadioButton8->isChecked());
    LoadSoundFont(BuiltInFontPath());
}

void TForm1::RadioButton8Click(QObject* /*Sender*/) {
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

void TForm1::BitBtn8Click(QObject* /*Sender*/) {
    // SF3 files are soundfonts too (the built-in one is one), so they are listed.
    OpenDialog2.Filter = QStringLiteral("Sound Font files (.sf2)|*.sf2;*.sf3");
    if (OpenDialog2.Execute(this)) {
        Edit2->setText(OpenDialog2.FileName);
        LoadSoundFont(OpenDialog2.FileName);
    }
    if (!FileExists(Edit2->text())) {
        RadioButton7->setChecked(true);
        Edit2->clear();
        // The focus must not stay on the button that is now disabled.
        ThinTrackBar3->setFocus();
    }
}

void TForm1::UnpackPendingBuiltInFont() {
    if (!builtInFontPending_) return;
    builtInFontPending_ = false;
    // Modal, so that nothing that needs the sound starts before it is there.
    QProgressDialog progress(QStringLiteral("Unpacking the built-in sound for its first use..."), QString(), 0, 0,
                             this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.show();
    QEventLoop waiting;
    bool unpacked = false;
    std::thread unpacking([&] {
        unpacked = UnpackBuiltInFont(AppDir);
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    unpacking.join();
    progress.close();
    if (!unpacked) {
        ShowMessageBox(this, QMessageBox::Warning, QString(),
                       QStringLiteral("The built-in sound cannot be unpacked:\r\n%1").arg(AppDir + QStringLiteral("gm.dat")));
        return;
    }
    // A close meanwhile (a signal) has taken the engine down.
    if (isVisible() && RadioButton7->isChecked()) LoadSoundFont(BuiltInFontPath());
}

void TForm1::PrepareDefaultFont() {
    if (!StartedToExtract()) return;
    // A failure ends the run with a status an installer can see.
    TApplication::Terminate(UnpackBuiltInFont(AppDir) ? 0 : 1);
}
