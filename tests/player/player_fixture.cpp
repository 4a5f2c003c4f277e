/*
 * Helpers for the player tests. SetUp extends the conversion fixture by showing the form; the
 * other helpers add and double-click rows, wait for queued calls, move the track bar and read the
 * preview stream's position and tempo.
 */
#include "tests/player/player_fixture.h"

#include <QFileInfo>

#include "engine/audio_engine.h"

namespace apptest {

void PlayerFixture::SetUp() {
    ConversionFixture::SetUp();
    form->show();
}

void PlayerFixture::DoubleClick(QTreeWidgetItem* row) {
    QTreeWidget* list = form->ListView1;
    const QPoint where = list->visualItemRect(row).center();
    // A double click is a click followed by a second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
}

void PlayerFixture::ServePosted() {
    bool served = false;
    // A queued call runs only when the event loop reaches it, after everything posted before it.
    QMetaObject::invokeMethod(form.get(), [&served] { served = true; }, Qt::QueuedConnection);
    WaitUntil([&] { return served; });
}

QTreeWidgetItem* PlayerFixture::AddRow(const QString& path) {
    // The row's columns are the file name, an empty column and the full path.
    auto* row = new QTreeWidgetItem(form->ListView1, {QFileInfo(path).fileName(), QString(), path});
    row->setCheckState(0, Qt::Checked);
    return row;
}

void PlayerFixture::SetBarQuietly(int position) {
    // Tag is 1 only for the duration of this setValue call and returns to 0 afterwards.
    form->ThinTrackBar1->Tag = 1;
    form->ThinTrackBar1->setValue(position);
    form->ThinTrackBar1->Tag = 0;
}

double PlayerFixture::StreamSeconds() const {
    // Converts the main stream's byte position to seconds.
    return BASS_ChannelBytes2Seconds(form->preview.MainStream, BASS_ChannelGetPosition(form->preview.MainStream));
}

uint32_t PlayerFixture::StreamTempo() const {
    return BASS_MIDI_StreamGetEvent(form->preview.MainStream, 0, MIDI_EVENT_TEMPO);
}

}  // namespace apptest
