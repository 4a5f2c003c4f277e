// The batch, started by the progress window's first timer tick: each queued
// source in path order, its destination named, the overwrite prompt when
// needed, the conversion (on a thread of its own: the batch goes on from its
// end), and what the user is told at the end.
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "app/error_log.h"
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
    setWindowTitle(QStringLiteral("Converting to ") + main_.batch.TargetFormat + QStringLiteral(" format"));
    main_.batch.OverwriteAll = main_.CheckBox1->isChecked() ? 1 : 0;
    main_.batch.CreatedFiles.Clear();
    prompt_.Tag = -1;

    batchRunning_ = true;
    failures_.clear();
    begun_ = SortedStringList::Paths();
    nextFile_ = 0;
    ConvertNextFile();
}

void TForm3::ConvertNextFile() {
    const int n = main_.batch.ConvertQueue.Count();
    while (nextFile_ < n) {
        // A cancel between two files (or before the first) ends the batch:
        // the next conversion would clear the flag.
        if (main_.batch.CancelRequested) return EndBatch(false);
        const QString source = main_.batch.ConvertQueue[nextFile_++];
        const QString destination = main_.MakeOutputPath(source);
        if (!main_.batch.OverwriteAll && QFileInfo::exists(destination)) {
            if (prompt_.Tag == kSkipAll) continue;
            // The batch goes on when the user has answered.
            return prompt_.Ask(QFileInfo(destination).fileName(), [this, source, destination](int answer) {
                if (answer == kOverwriteAll) main_.batch.OverwriteAll = 1;
                if (answer == kSkip || answer == kSkipAll) return ConvertNextFile();
                if (main_.batch.CancelRequested) return EndBatch(false);
                if (!StartFile(source, destination)) ConvertNextFile();
            });
        }
        if (StartFile(source, destination)) return;  // the batch goes on when this file is done
        if (main_.batch.CancelRequested) return EndBatch(false);
    }
    EndBatch(true);
}

bool TForm3::StartFile(const QString& source, const QString& destination) {
    // The counter counts destinations begun, each once, also those whose
    // conversion failed (and which CreatedFiles therefore no longer holds).
    const bool firstTimeInBatch = main_.batch.CreatedFiles.Add(destination);
    begun_.Add(destination);
    Label1->setText(QStringLiteral("Converting %1/%2").arg(begun_.Count()).arg(main_.batch.ConvertQueue.Count()));
    Label2->setText(ShortenPath(source, Label2->fontMetrics(), kPathWidth));
    Label3->setText(ShortenPath(destination, Label3->fontMetrics(), kPathWidth));
    auto fileDone = [this, source, destination, firstTimeInBatch](const QString& failure) {
        if (!failure.isEmpty()) FileFailed(source, destination, failure, firstTimeInBatch);
        if (main_.batch.CancelRequested) return EndBatch(false);
        ConvertNextFile();
    };
    try {
        main_.ConvertFile(destination, source, main_.batch.TargetFormat, fileDone);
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
    if (firstTimeInBatch) main_.batch.CreatedFiles.Delete(main_.batch.CreatedFiles.IndexOf(destination));
}

void TForm3::EndBatch(bool completed) {
    batchRunning_ = false;
    if (completed)
        ReportEnd(failures_);
    else
        close();  // after Cancel it is closed already; whatever else ended the batch, no window stays up
    if (closeMainWindowAfterBatch_) {
        closeMainWindowAfterBatch_ = false;
        main_.close();
    }
}

void TForm3::ReportEnd(const QStringList& failures) {
    main_.setEnabled(true);
    close();
    // The failures are told after the completion has been read.
    std::function<void()> tellFailures;
    if (!failures.isEmpty())
        tellFailures = [this, failures] {
            ShowMessageBox(&main_, QMessageBox::Warning, QStringLiteral("Warning!"),
                           QStringLiteral("These files could not be converted:\n\n") + failures.join(QStringLiteral("\n")));
        };
    ShowMessageBox(&main_, QMessageBox::Information, QStringLiteral("Information"),
                   QStringLiteral("Completed Running Midi File Convert"), std::move(tellFailures));
}
