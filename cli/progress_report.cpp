/*
 * Counts each source as converted, failed, cancelled, refused or skipped, and prints according to
 * the Style that StyleFor picks. Follow connects the scheduler's worker-thread signals through
 * queued connections, so JobFinished and DrawLiveLine run on this object's thread, and starts a
 * timer that redraws the live line on standard error. Error lines and converted-file lines clear
 * that line first, so no message starts in its middle. Refuse and Skip count files before the
 * batch runs, and PrintSummary reports refused files as failed.
 */
#include "cli/progress_report.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QStringList>
#include <cmath>

#include "convert/job/batch_scheduler.h"

namespace {

constexpr int kRefreshMilliseconds = 200;
constexpr int kFallbackColumns = 80;
// Before this much is done, a time left would be a guess.
constexpr double kShareForEstimate = 0.02;

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    // The ioctl fails when the stream is not a terminal, and a terminal can report zero columns:
    // both cases use 80.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kFallbackColumns;
}

QString Clock(double seconds) {
    // Rounds up, so 0.2 s left shows as 0:01; 3725.3 s becomes 3726 and prints as "1:02:06", while
    // 125 s prints as "2:05".
    const qint64 whole = qint64(std::ceil(seconds));
    if (whole >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(whole / 3600)
            .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

ProgressReport::Style ProgressReport::StyleFor(bool quiet, bool outIsTerminal, bool errIsTerminal) {
    if (quiet) return {false, false, false};
    // The live line needs standard error to be a terminal; per-file lines go to standard output
    // unless both streams are terminals; every style but quiet prints the summary.
    return {errIsTerminal, !outIsTerminal || !errIsTerminal, true};
}

ProgressReport::ProgressReport(Style style, std::FILE* out, std::FILE* err, QObject* parent)
    : QObject(parent), style_(style), out_(out), err_(err) {
    refresh_.setInterval(kRefreshMilliseconds);
    connect(&refresh_, &QTimer::timeout, this, &ProgressReport::DrawLiveLine);
}

void ProgressReport::PrintError(const QString& source, const QString& reason) {
    ClearLiveLine();
    Print(err_, source + QStringLiteral(": ") + reason + QLatin1Char('\n'));
}

void ProgressReport::Refuse(const QString& source, const QString& reason) {
    ++refused_;
    PrintError(source, reason);
}

void ProgressReport::Skip(const QString& source) {
    ++skipped_;
    if (style_.fileLines) Print(out_, QStringLiteral("skipped %1: its output exists\n").arg(source));
}

void ProgressReport::Follow(BatchScheduler& scheduler) {
    scheduler_ = &scheduler;
    clock_.start();
    // The scheduler signals from its worker threads: queued to this thread.
    connect(&scheduler, &BatchScheduler::jobFinished, this, &ProgressReport::JobFinished, Qt::QueuedConnection);
    connect(&scheduler, &BatchScheduler::jobStarted, this, &ProgressReport::DrawLiveLine, Qt::QueuedConnection);
    connect(&scheduler, &BatchScheduler::finished, this, [this] {
        refresh_.stop();
        ClearLiveLine();
    }, Qt::QueuedConnection);
    if (style_.liveLine) refresh_.start();
}

void ProgressReport::JobFinished(int index, int status, const QString& reason) {
    // The index comes from the scheduler and the status arrives as an int, which is cast back to
    // ConversionOutcome::Status.
    const ConversionJob& job = scheduler_->ItemAt(index).job;
    switch (ConversionOutcome::Status(status)) {
        case ConversionOutcome::Converted:
            ++converted_;
            if (style_.fileLines) {
                ClearLiveLine();
                Print(out_, QStringLiteral("converted %1 -> %2\n").arg(job.source, job.destination));
            }
            break;
        case ConversionOutcome::Failed:
            ++failed_;
            PrintError(job.source, reason);
            break;
        case ConversionOutcome::Cancelled:
            ++cancelled_;
            break;
    }
    // Redraws at once, so a finished file shows without waiting for the next timer tick.
    DrawLiveLine();
}

void ProgressReport::DrawLiveLine() {
    // The timer is active only after Follow with a live-line style and until the finished handler
    // stops it, so queued calls arriving after that draw nothing over the cleared line.
    if (!style_.liveLine || !scheduler_ || !refresh_.isActive()) return;
    const double share = scheduler_->DoneShare();
    const int done = converted_ + failed_ + cancelled_;
    QStringList inWork;
    for (int index : scheduler_->InWork()) inWork << QFileInfo(scheduler_->ItemAt(index).job.source).fileName();
    QString line = QStringLiteral("%1% %2/%3").arg(int(share * 100.0), 3).arg(done).arg(scheduler_->Count());
    const double elapsed = double(clock_.elapsed()) / 1000.0;
    if (share >= kShareForEstimate && share < 1.0)
        line += QStringLiteral(", %1 left").arg(Clock(elapsed * (1.0 - share) / share));
    if (!inWork.isEmpty()) line += QStringLiteral(": ") + inWork.join(QStringLiteral(", "));
    // One line, never wrapped: a wrapped line could not be redrawn in place.
    const int columns = TerminalColumns(err_) - 1;
    if (line.size() > columns) line = line.left(std::max(0, columns - 3)) + QStringLiteral("...");
    // The carriage return and erase-to-end-of-line let a shorter line replace a longer one without
    // leaving its tail.
    Print(err_, QStringLiteral("\r\x1b[K") + line);
    lineShown_ = true;
}

void ProgressReport::ClearLiveLine() {
    if (!lineShown_) return;
    Print(err_, QStringLiteral("\r\x1b[K"));
    lineShown_ = false;
}

void ProgressReport::PrintSummary() {
    ClearLiveLine();
    if (!style_.summary) return;
    // Refused files count as failed, matching NotConverted.
    QString summary = QStringLiteral("%1 converted, %2 skipped, %3 failed").arg(converted_).arg(skipped_).arg(failed_ + refused_);
    if (cancelled_ > 0) summary += QStringLiteral(", %1 stopped").arg(cancelled_);
    Print(out_, summary + QLatin1Char('\n'));
}
