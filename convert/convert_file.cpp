// One MIDI file into one audio file, at the tempo and key of the player's
// controls and in the format the settings page describes: the window's
// settings made into a job, and the developer page's export run on a thread
// of its own.
#include <utility>

#include "app/main_window.h"
#include "convert/batch/conversion_batch.h"
#include "convert/conversion_failure.h"
#include "convert/conversion_runner.h"
#include "convert/job/conversion_job.h"
#include "convert/job/encoder_command_line.h"
#include "convert/job/tempo_factor.h"
#include "convert/progress_window.h"
#include "convert/temp_midi.h"

namespace {
constexpr int kOriginalKeyIndex = 12;  // of the key list
}  // namespace

bool TForm1::Converting() const { return conversion_->Running() || (conversionBatch && conversionBatch->Converting()); }

ConversionJob TForm1::MakeConversionJob(const QString& outputPath, const QString& sourcePath,
                                        const QString& formatName) {
    // The working copy of the song is one file for all conversions.
    if (Converting()) throw ConversionFailure(QStringLiteral("Another conversion is running."));
    // The preview reads the same working file.
    BASS_StreamFree(preview.MainStream);
    preview.MainStream = 0;
    ConversionJob job;
    job.format = formatPage->ReadFormatSettings(FormatFromName(formatName).value_or(AudioFormat::None));
    job.loudnessTarget = formatPage->LoudnessTarget();
    CopyToTempMidi(sourcePath, paths.TempMidiFile);
    job.source = paths.TempMidiFile;
    job.originalSource = sourcePath;
    job.destination = outputPath;
    job.tempoFactor = TempoFactorOf(ThinTrackBar2->value());
    job.semitones = ComboBox4->currentIndex() - kOriginalKeyIndex;
    // The command is shown as the encoder gets it; the direct path shows the
    // developer page's transpose position, as its handler would.
    if (const QString command = EncoderCommandLine(job.format, outputPath); !command.isEmpty()) Edit3->setText(command);
    if (!NeedsMixer(job.format)) Label2->setText(QString::number(ScrollBar1->value()));
    return job;
}

void TForm1::ConvertFile(const QString& outputPath, const QString& sourcePath, const QString& formatName,
                         ConversionDone done) {
    ConversionJob job = MakeConversionJob(outputPath, sourcePath, formatName);
    stopConversion_ = false;
    conversionDone_ = std::move(done);
    conversion_->Start(std::move(job), [this] { return stopConversion_.load(); });
}

void TForm1::ConversionProgress(int percent) {
    if (Form3) Form3->ProgressBar1->setValue(percent);
}

void TForm1::ConversionFinished(const ConversionOutcome& outcome) {
    try {
        // Taken first: `done` may start the next conversion, with a `done` of its own.
        const ConversionDone done = std::exchange(conversionDone_, nullptr);
        if (done) done(outcome.status == ConversionOutcome::Failed ? outcome.reason : QString());
    } catch (...) {
        applicationException(this, std::current_exception());
    }
    if (closeAfterConversion_ && !Converting()) {
        closeAfterConversion_ = false;
        close();
    }
}
