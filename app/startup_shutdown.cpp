// The main window's creation and close handlers, the engine error box and
// the policy for unhandled errors.
#include <QCoreApplication>
#include <QFileInfo>
#include <utility>

#include "app/error_log.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "convert/job/conversion_job.h"
#include "engine/audio_engine.h"

namespace {
constexpr int kDeveloperPage = 3;
constexpr int QuickConvertPage = 4;

// Runs start-up steps whose errors end those steps only.
template <typename Steps>
void DroppingErrors(TForm1& form, Steps steps) {
    try {
        steps();
    } catch (...) {
        form.applicationException(&form, std::current_exception());
    }
}
}  // namespace

void TForm1::FormCreate(QObject* /*Sender*/) {
    PageControl1->setTabVisible(kDeveloperPage, false);

    paths.AppDir = programFolder_ + QLatin1Char('/');
    const QString workingFolder = workFolder_.isValid() ? workFolder_.path() + QLatin1Char('/') : paths.AppDir;
    paths.TempMidiFile = workingFolder + QStringLiteral("temp.mid");

    // Enlarging is allowed, shrinking below the designed size is not.
    setMinimumHeight(height());
    setMinimumWidth(width());

    setAcceptDrops(true);

    sourceListPage->showPathClicked();

    // A damaged settings file ends the loading and its follow-up where it
    // fails, not the start: the engine and the soundfont are still started.
    // (An unreadable list index saved at close would otherwise keep the
    // engine off at every start.)
    DroppingErrors(*this, [this] { LoadSettings(); });
    DroppingErrors(*this, [this] {
        formatPage->mp3RateChosen();
        formatPage->wmaRateChosen();
    });

    // A bare name: looked up in the working directory, not beside the program.
    PageControl1->setTabVisible(kDeveloperPage, QFileInfo::exists(QStringLiteral("showalltabs.txt")));

    // The Quick Convert page never has a tab; it can still be the page shown.
    PageControl1->setTabVisible(QuickConvertPage, false);
    if (CheckBox4->isChecked()) PageControl1->setCurrentIndex(QuickConvertPage);

    if (!BASS_Init(-1, kEngineRate, 0, this, nullptr)) ShowError(QStringLiteral("Error initializing audio!"));

    const uint32_t fonts = BASS_MIDI_StreamGetFonts(0, &soundfont.DefaultFontSpec, 1);
    if (fonts != BASS_FAILED32 && fonts >= 1) soundfont.CurrentFont = soundfont.DefaultFontSpec.font;

    soundfontChoice->LoadSoundFont(soundfontChoice->ChosenFontPath());

    tbrReverb->setValue(10);

    soundfontChoice->PrepareDefaultFont();
}

void TForm1::FormClose(QObject* /*Sender*/) {
    player->StopPreloading();
    BASS_StreamFree(preview.MainStream);
    BASS_Free();
    SaveSettings();
}

void TForm1::applicationException(QObject* /*Sender*/, std::exception_ptr E) {
    // No message: the program goes on in whatever state the interrupted
    // handler left. The error is logged all the same.
    LogFailure(ErrorText(E));
}

void TForm1::ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
    if (!creating_) return ShowMessageBox(this, icon, title, text);
    ++startUpBoxes_;
    ShowMessageBox(this, icon, title, text, [this] {
        if (--startUpBoxes_ == 0 && showAfterStartUpBoxes_) std::exchange(showAfterStartUpBoxes_, nullptr)();
    });
}

void TForm1::ShowAfterStartUpBoxes(std::function<void()> shown) {
    showAfterStartUpBoxes_ = [this, shown = std::move(shown)] {
        show();
        if (shown) shown();
    };
    if (startUpBoxes_ == 0) std::exchange(showAfterStartUpBoxes_, nullptr)();
}

void TForm1::ShowError(const QString& message) {
    const QString text = message + QStringLiteral("\r\n(Error code: ") + QString::number(BASS_ErrorGetCode()) +
                         QLatin1Char(')');
    // No title of its own: the platform shows the application's name.
    ShowBox(QMessageBox::NoIcon, QString(), text);
}
