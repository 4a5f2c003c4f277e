/*
 * Sets up single conversions and whole batches on a temporary folder that serves as program folder
 * and destination and holds a generated sine soundfont, which is loaded before each test. Convert
 * starts one ConvertFile and serves events until the callback reports, and then raises a non-empty
 * reason as a ConversionFailure. WaitForTheBatchToEnd serves events until the progress window, its
 * timer, the batch, the conversion and every message box are done. The Set helpers pick list items
 * by their text, and for MP3 and WMA they also call the page's handlers as the user's choice
 * would.
 */
#include "tests/convert/conversion_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>

#include "convert/batch/conversion_batch.h"
#include "convert/conversion_failure.h"
#include "tests/support/sf2_builder.h"

namespace apptest {

namespace {
// findText gives -1 for a missing item; the ASSERT then returns only from Pick, and the caller
// goes on.
void Pick(QComboBox* list, const QString& item) {
    const int index = list->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    list->setCurrentIndex(index);
}
}  // namespace

void ConversionFixture::SetUp() {
    ASSERT_TRUE(folder.isValid());
    CreateForm();
    // AppDir ends in a separator, so Path(name) can append a name directly.
    form->paths.AppDir = folder.path() + QLatin1Char('/');
    form->paths.TempMidiFile = form->paths.AppDir + QStringLiteral("temp.mid");
    const QString font = form->paths.AppDir + QStringLiteral("sine.sf2");
    ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(font.toStdString()));
    form->soundfontChoice->LoadSoundFont(font);
    // A font handle of 0 means the soundfont did not load.
    ASSERT_NE(form->soundfont.CurrentFont, 0u);
}

QString ConversionFixture::WriteSong(testsupport::MidiFile midi, const QString& name) {
    const QString path = Path(name);
    midi.Write(path.toStdString());
    return path;
}

void ConversionFixture::Convert(const QString& format, const QString& output, const QString& source) {
    form->batch.TargetFormat = format;
    bool finished = false;
    QString failure;
    // The callback gets an empty reason on success; finished is set either way.
    form->ConvertFile(output, source, format, [&](const QString& reason) {
        failure = reason;
        finished = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!finished) ADD_FAILURE() << "the conversion did not end";
    // The failure is thrown only after the wait, so the conversion has wound down by the time the
    // test sees it.
    if (!failure.isEmpty()) throw ConversionFailure(failure);
}

void ConversionFixture::SetWav(const QString& rate, bool stereo) {
    Pick(form->ComboBox2, rate);
    (stereo ? form->RadioButton9 : form->RadioButton10)->setChecked(true);
}

void ConversionFixture::SetMp3(const QString& rate, const QString& bitrate, bool stereo) {
    Pick(form->ComboBox5, rate);
    form->formatPage->mp3RateChosen();
    Pick(form->ComboBox6, bitrate);
    form->formatPage->mp3BitrateChosen();
    (stereo ? form->RadioButton3 : form->RadioButton4)->setChecked(true);
}

void ConversionFixture::SetWma(const QString& rate, bool stereo) {
    Pick(form->ComboBox7, rate);
    form->formatPage->wmaRateChosen();
    (stereo ? form->RadioButton5 : form->RadioButton6)->setChecked(true);
}

void ConversionFixture::SetOgg(const QString& rate, bool stereo, int quality) {
    Pick(form->ComboBox10, rate);
    (stereo ? form->RadioButton11 : form->RadioButton12)->setChecked(true);
    form->ThinTrackBar3->setValue(quality);
}

void ConversionFixture::SetFlac(const QString& rate, bool stereo) {
    Pick(form->ComboBox11, rate);
    (stereo ? form->RadioButton13 : form->RadioButton14)->setChecked(true);
}

void ConversionFixture::SetOpus(const QString& bitrate, bool stereo) {
    Pick(form->ComboBox12, bitrate);
    (stereo ? form->RadioButton15 : form->RadioButton16)->setChecked(true);
}

void ConversionFixture::WaitForTheBatchToEnd() {
    QElapsedTimer clock;
    clock.start();
    // The closing boxes follow one another: the next opens as the last is
    // answered, so the batch is over only when none is left open.
    const auto boxOpen = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
                           [](QWidget* w) { return qobject_cast<QMessageBox*>(w) && w->isVisible(); });
    };
    do {
        // The do-while serves events at least once, so a batch whose window has not shown yet
        // still gets going.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while ((form->Form3->isVisible() || form->Form3->Timer1->isActive() || form->conversionBatch->Running() ||
              form->Converting() || boxOpen()) &&
             clock.elapsed() < 60000);
    // After 60 s of waiting, a progress window still showing fails the test.
    ASSERT_FALSE(form->Form3->isVisible()) << "the batch did not end";
}

QStringList ConversionFixture::FolderEntries() const {
    return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace apptest
