// One MIDI file into one audio file, at the tempo and key of the player's
// controls and in the format the settings page describes: the window's
// settings made into a job, and the job run. Runs on the user-interface
// thread and serves pending window messages after every block, so the
// progress window's Cancel answers within one block.
#include <QCoreApplication>
#include <QScopeGuard>

#include "app/forms.h"
#include "app/main_window.h"
#include "app/shared_state.h"
#include "convert/conversion_failure.h"
#include "convert/job/conversion_job.h"
#include "convert/job/encoder_command_line.h"
#include "convert/progress_window.h"
#include "convert/temp_midi.h"

namespace {

constexpr int kOriginalKeyIndex = 12;  // of the key list

// The progress window's bar and Cancel button.
class ProgressWindowObserver : public ConversionObserver {
public:
    void Progress(int percent) override { Form3->ProgressBar1->setValue(percent); }
    bool CancelRequested() override {
        QCoreApplication::processEvents();
        return ::CancelRequested != 0;
    }
};

}  // namespace

void TForm1::ConvertFile(const QString& outputPath, const QString& sourcePath, const QString& formatName) {
    // The message passes of a conversion can reach a handler that converts
    // (the developer page's export); two conversions would share the globals.
    if (converting_) throw ConversionFailure(QStringLiteral("Another conversion is running."));
    converting_ = true;
    const auto done = qScopeGuard([this] { converting_ = false; });
    TempoFactor = 100.0f / float(ThinTrackBar2->value());
    // The preview reads the same working file.
    BASS_StreamFree(MainStream);
    MainStream = 0;
    ReadFormatSettings();
    CopyToTempMidi(sourcePath);

    ConversionJob job;
    job.source = TempMidiFile;
    job.destination = outputPath;
    job.format = {FormatFromName(formatName).value_or(AudioFormat::None), OutSampleRate, OutChannels, OutBitrate,
                  ThinTrackBar3->value()};
    job.tempoFactor = TempoFactor;
    job.semitones = ComboBox4->currentIndex() - kOriginalKeyIndex;
    UseMixer = NeedsMixer(job.format) ? 1 : 0;
    // The command is shown as the encoder gets it; the direct path shows the
    // developer page's transpose position, as its handler would.
    if (const QString command = EncoderCommandLine(job.format, outputPath); !command.isEmpty()) Edit3->setText(command);
    if (!UseMixer) Label2->setText(QString::number(ScrollBar1->value()));

    CancelRequested = 0;
    ProgressWindowObserver observer;
    const ConversionOutcome outcome = RunConversion(job, observer);
    if (outcome.status == ConversionOutcome::Cancelled) {
        if (Form3->CheckBox1->isChecked()) Form3->DeleteCreatedFiles();
        return;
    }
    if (outcome.status == ConversionOutcome::Failed) throw ConversionFailure(outcome.reason);
}
