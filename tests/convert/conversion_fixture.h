// The main window and the progress window the way a batch uses them, with
// the sine test font loaded and a folder of the test's own as the program
// folder and destination.
#pragma once

#include <QTemporaryDir>
#include <memory>

#include "convert/overwrite_prompt.h"
#include "convert/progress_window.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/midi_builder.h"

namespace apptest {

class ConversionFixture : public MainWindowFixture {
protected:
    void SetUp() override;

    QString Path(const QString& name) const { return form->paths.AppDir + name; }
    QString WriteSong(testsupport::MidiFile song, const QString& name = QStringLiteral("song.mid"));
    // Converts `source` into `output` in `format` as a batch does, with the
    // page's current settings, and waits for the end; a failure is raised
    // as ConversionFailure.
    void Convert(const QString& format, const QString& output, const QString& source);

    // Page settings: a format's sample-rate item ("22050 Hz") and stereo or mono.
    void SetWav(const QString& rate, bool stereo);
    void SetMp3(const QString& rate, const QString& bitrate, bool stereo);
    void SetWma(const QString& rate, bool stereo);  // the list's first bitrate
    void SetOgg(const QString& rate, bool stereo, int quality);
    void SetFlac(const QString& rate, bool stereo);
    void SetOpus(const QString& bitrate, bool stereo);
    void SetTempoPercent(int percent) { form->ThinTrackBar2->setValue(percent); }
    // Semitones -12..12 in the key list.
    void SetKey(int semitones) { form->ComboBox4->setCurrentIndex(12 + semitones); }

    // Serves events until a started batch has ended: its window closed, its
    // last conversion wound down. A batch that never ends fails the test.
    void WaitForTheBatchToEnd();

    // The folder's entries, sorted, to see what a conversion left behind.
    QStringList FolderEntries() const;

    QTemporaryDir folder;
};

}  // namespace apptest
