// The batch, started by the progress window's first timer tick: each queued
// source in path order, its destination named, the overwrite prompt when
// needed, the conversion (on a thread of its own: the batch goes on from its
// end), and what the user is told at the end.
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "app/error_log.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "convert/overwrite_prompt.h"
#include "convert/path_shortening.h"
#include "convert/progress_window.h"

namespace {

constexpr int kPathWidth = 280;
// The overwrite prompt's answers.
enum PromptAnswer { kOverwrite = 0, kOverwriteAll = 1, kSkip = 2, kSkipAll = 3 };

}  // namespace

void TForm3::batchTimerTicked(QObject* /*Sender*/) {
    Timer1->stop();
    RunBatch();
}

void TForm3::RunBatch() {
    setWindowTitle(QStringLiteral("Converting to ") + Form1->batch.TargetFormat + QStringLiteral(" format"));
    Form1->batch.OverwriteAll = Form1->CheckBox1->isChecked() ? 1 : 0;
    Form1->batch.CreatedFiles.Clear();
    Form2->Tag = -1;

    batchRunning_ = true;
    failures_.clear();
    begun_ = SortedStringList::Paths();
    nextFile_ = 0;
    ConvertNextFile();
}

void TForm3::ConvertNextFile() {
    const int n = Form1->batch.ConvertQueue.Count();
    while (nextFile_ < n) {
        // A cancel between two files (or before the first) ends the batch:
        // the next conversion would clear the flag.
        if (Form1->batch.CancelRequested) return EndBatch(false);
        const QString source = Form1->batch.ConvertQueue[nextFile_++];
        const QString destination = Form1->MakeOutputPath(source);
        if (!Form1->batch.OverwriteAll && QFileInfo::exists(destination)) {
            if (Form2->Tag == kSkipAll) continue;
            // The batch goes on when the user has answered.
            return Form2->Ask(QFileInfo(destination).fileName(), [this, source, destination](int answer) {
                if (answer == kOverwriteAll) Form1->batch.OverwriteAll = 1;
                if (answer == kSkip || answer == kSkipAll) return ConvertNextFile();
                if (Form1->batch.CancelRequested) return EndBatch(false);
                if (!StartFile(source, destination)) ConvertNextFile();
            });
        }
        if (StartFile(source, destination)) return;  // the batch goes on when this file is done
        if (Form1->batch.CancelRequested) return EndBatch(false);
    }
    EndBatch(true);
}

bool TForm3::StartFile(const QString& source, const QString& destination) {
    // The counter counts destinations begun, each once, also those whose
    // conversion failed (and which CreatedFiles therefore no longer holds).
    const bool firstTimeInBatch = Form1->batch.CreatedFiles.Add(destination);
    begun_.Add(destination);
    Label1->setText(QStringLiteral("Converting %1/%2").arg(begun_.Count()).arg(Form1->batch.ConvertQueue.Count()));
    Label2->setText(ShortenPath(source, Label2->fontMetrics(), kPathWidth));
    Label3->setText(ShortenPath(destination, Label3->fontMetrics(), kPathWidth));
    auto fileDone = [this, source, destination, firstTimeInBatch](const QString& failure) {
        if (!failure.isEmpty()) FileFailed(source, destination, failure, firstTimeInBatch);
        if (Form1->batch.CancelRequested) return EndBatch(false);
        ConvertNextFile();
    };
    try {
        Form1->ConvertFile(destination, source, Form1->batch.TargetFormat, fileDone);
        return true;
    } catch (...) {
        FileFailed(source, destination, ErrorText(std::current_exception()), firstTimeInBatch);
        return false;
    }
}

void TForm3::FileFailed(const QString& source, const QString& destination, const QString& reason,
                        bool firstTimeInBatch) {
    failures_ << source + QStringLiteral(": ") + reason;
    // A failed conversion leaves what was there before: a Cancel with
    // deletion must not take it. A destination an earlier file of the batch
    // wrote stays the batch's.
    if (firstTimeInBatch) Form1->batch.CreatedFiles.Delete(Form1->batch.CreatedFiles.IndexOf(destination));
}

void TForm3::EndBatch(bool completed) {
    batchRunning_ = false;
    if (completed)
        ReportEnd(failures_);
    else
        close();  // after Cancel it is closed already; whatever else ended the batch, no window stays up
    if (closeMainWindowAfterBatch_) {
        closeMainWindowAfterBatch_ = false;
        Form1->close();
    }
}

void TForm3::ReportEnd(const QStringList& failures) {
    Form1->setEnabled(true);
    close();
    // The failures are told after the completion has been read.
    std::function<void()> tellFailures;
    if (!failures.isEmpty())
        tellFailures = [failures] {
            ShowMessageBox(Form1, QMessageBox::Warning, QStringLiteral("Warning!"),
                           QStringLiteral("These files could not be converted:\n\n") + failures.join(QStringLiteral("\n")));
        };
    ShowMessageBox(Form1, QMessageBox::Information, QStringLiteral("Information"),
                   QStringLiteral("Completed Running Midi File Convert"), std::move(tellFailures));
}
