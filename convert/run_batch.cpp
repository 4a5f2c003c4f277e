// The batch loop, run by the progress window's first timer tick: each
// queued source in path order, its destination named, the overwrite prompt
// when needed, the conversion, and what the user is told at the end.
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "app/forms.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/shared_state.h"
#include "convert/overwrite_prompt.h"
#include "convert/path_shortening.h"
#include "convert/progress_window.h"

namespace {

constexpr int kPathWidth = 280;
// The overwrite prompt's answers.
enum PromptAnswer { kOverwrite = 0, kOverwriteAll = 1, kSkip = 2, kSkipAll = 3 };

// A file's error, whatever its kind, in the words it carries.
QString Reason(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error.");
    }
}

}  // namespace

void TForm3::Timer1Timer(QObject* /*Sender*/) {
    Timer1->stop();
    RunBatch();
}

void TForm3::RunBatch() {
    setWindowTitle(QStringLiteral("Converting to ") + TargetFormat + QStringLiteral(" format"));
    OverwriteAll = Form1->CheckBox1->isChecked() ? 1 : 0;
    CreatedFiles.Clear();
    Form2->Tag = -1;

    batchRunning_ = true;
    QStringList failures;
    const bool completed = ConvertQueuedFiles(failures);
    batchRunning_ = false;

    if (completed)
        ReportEnd(failures);
    else
        close();  // after Cancel it is closed already; whatever else ended the batch, no window stays up
    if (closeMainWindowAfterBatch_) {
        closeMainWindowAfterBatch_ = false;
        Form1->close();
    }
}

bool TForm3::ConvertQueuedFiles(QStringList& failures) {
    const int n = ConvertQueue.Count();
    // The counter counts destinations begun, each once, also those whose
    // conversion failed (and which CreatedFiles therefore no longer holds).
    SortedStringList begun = SortedStringList::Paths();
    for (int i = 0; i < n; ++i) {
        // A cancel between two files (or before the first) ends the batch:
        // the next conversion would clear the flag.
        if (CancelRequested) return false;
        const QString source = ConvertQueue[i];
        const QString destination = Form1->MakeOutputPath(source);
        if (!OverwriteAll && QFileInfo::exists(destination)) {
            if (Form2->Tag == kSkipAll) continue;
            const int answer = Form2->Ask(QFileInfo(destination).fileName());
            if (answer == kOverwriteAll) OverwriteAll = 1;
            if (answer == kSkip || answer == kSkipAll) continue;
            if (CancelRequested) return false;
        }
        const bool firstTimeInBatch = CreatedFiles.Add(destination);
        begun.Add(destination);
        Label1->setText(QStringLiteral("Converting %1/%2").arg(begun.Count()).arg(n));
        Label2->setText(ShortenPath(source, Label2->fontMetrics(), kPathWidth));
        Label3->setText(ShortenPath(destination, Label3->fontMetrics(), kPathWidth));
        try {
            Form1->ConvertFile(destination, source, TargetFormat);
        } catch (...) {
            failures << source + QStringLiteral(": ") + Reason(std::current_exception());
            // A failed conversion leaves what was there before: a Cancel with
            // deletion must not take it. A destination an earlier file of the
            // batch wrote stays the batch's.
            if (firstTimeInBatch) CreatedFiles.Delete(CreatedFiles.IndexOf(destination));
        }
        if (CancelRequested) return false;
    }
    return true;
}

void TForm3::ReportEnd(const QStringList& failures) {
    Form1->setEnabled(true);
    close();
    ShowMessageBox(Form1, QMessageBox::Information, QStringLiteral("Information"),
                   QStringLiteral("Completed Running Midi File Convert"));
    if (failures.isEmpty()) return;
    ShowMessageBox(Form1, QMessageBox::Warning, QStringLiteral("Warning!"),
                   QStringLiteral("These files could not be converted:\n\n") + failures.join(QStringLiteral("\n")));
}
