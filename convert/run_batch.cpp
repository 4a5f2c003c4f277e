// The progress window's side of a batch: the first timer tick starts it,
// each file is shown as it starts, and the user is told how it ended.
#include <QTimer>
#include <utility>

#include "app/message_box.h"
#include "convert/path_shortening.h"
#include "convert/progress_window.h"

namespace {
constexpr int kPathWidth = 280;
}  // namespace

void TForm3::batchTimerTicked(QObject* /*Sender*/) {
    // A batch cancelled just before still winds down (one block): the next
    // tick starts this one.
    if (batch_.Running()) return;
    Timer1->stop();
    batchStarted_ = true;
    setWindowTitle(QStringLiteral("Converting to ") + plan_.formatName + QStringLiteral(" format"));
    batch_.Start(plan_);
}

void TForm3::ShowFile(int number, int count, const QString& source, const QString& destination) {
    Label1->setText(QStringLiteral("Converting %1/%2").arg(number).arg(count));
    Label2->setText(ShortenPath(source, Label2->fontMetrics(), kPathWidth));
    Label3->setText(ShortenPath(destination, Label3->fontMetrics(), kPathWidth));
}

void TForm3::BatchEnded(bool completed) {
    // The end of a batch an earlier showing started leaves this one alone.
    if (std::exchange(batchStarted_, false)) {
        if (completed)
            ReportEnd(batch_.Failures());
        else
            close();  // after Cancel it is closed already; whatever else ended the batch, no window stays up
    }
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
