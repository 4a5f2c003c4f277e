#include "convert/batch/conversion_batch.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/error_log.h"
#include "app/handled.h"
#include "convert/conversion_runner.h"
#include "convert/job/output_naming.h"

ConversionBatch::ConversionBatch(JobMaker makeJob, OverwriteQuestion askOverwrite, QObject* parent)
    : QObject(parent),
      makeJob_(std::move(makeJob)),
      askOverwrite_(std::move(askOverwrite)),
      runner_(std::make_unique<ConversionRunner>()) {
    connect(runner_.get(), &ConversionRunner::Progress, this, Handled([this](int percent) { emit progress(percent); }));
    connect(runner_.get(), &ConversionRunner::Finished, this,
            Handled([this](const ConversionOutcome& outcome) { FileDone(outcome); }));
}

// The runner goes first: its thread reads the cancel flag.
ConversionBatch::~ConversionBatch() { runner_.reset(); }

bool ConversionBatch::Converting() const { return runner_->Running(); }

bool ConversionBatch::Start(Plan plan) {
    if (running_) return false;
    plan_ = std::move(plan);
    running_ = true;
    next_ = 0;
    overwriteAll_ = plan_.overwriteAll;
    skipAll_ = false;
    cancelRequested_ = false;
    deleteNewFiles_ = false;
    created_.Clear();
    begun_.Clear();
    failures_.clear();
    awaitingAnswer_ = false;
    ConvertNext();
    return true;
}

void ConversionBatch::Cancel(bool deleteNewFiles) {
    deleteNewFiles_ = deleteNewFiles;
    cancelRequested_ = true;
}

void ConversionBatch::ConvertNext() {
    while (next_ < plan_.sources.size()) {
        if (cancelRequested_) return End(false);
        const QString source = plan_.sources[next_++];
        const QString destination = OutputPath(source, plan_.folder, plan_.formatName);
        if (!overwriteAll_ && QFileInfo::exists(destination)) {
            if (skipAll_) continue;
            source_ = source;
            destination_ = destination;
            const uint64_t question = ++question_;
            awaitingAnswer_ = true;
            asking_ = true;
            answeredWhileAsking_.reset();
            const QPointer<ConversionBatch> self(this);
            askOverwrite_(destination, [self, question](OverwriteAnswer answer) {
                if (self) self->Answered(question, answer);
            });
            asking_ = false;
            // Answered later: the batch goes on from there.
            if (!answeredWhileAsking_) return;
            if (cancelRequested_) return End(false);
            if (!Accept(*answeredWhileAsking_)) continue;
        }
        if (StartFile(source, destination)) return;  // the batch goes on when this file is done
    }
    End(true);
}

void ConversionBatch::Answered(uint64_t question, OverwriteAnswer answer) {
    if (question != question_ || !awaitingAnswer_) return;
    awaitingAnswer_ = false;
    if (asking_) {
        answeredWhileAsking_ = answer;
        return;
    }
    // A cancel while the question was up is not undone by its answer.
    if (cancelRequested_) return End(false);
    if (Accept(answer) && StartFile(source_, destination_)) return;
    ConvertNext();
}

bool ConversionBatch::Accept(OverwriteAnswer answer) {
    if (answer == OverwriteAnswer::OverwriteAll) overwriteAll_ = true;
    if (answer == OverwriteAnswer::SkipAll) skipAll_ = true;
    return answer == OverwriteAnswer::Overwrite || answer == OverwriteAnswer::OverwriteAll;
}

bool ConversionBatch::StartFile(const QString& source, const QString& destination) {
    // Recorded before a byte is written, so that a cancel's deletion takes
    // the partial file too.
    firstTimeInBatch_ = created_.Add(destination);
    begun_.Add(destination);
    source_ = source;
    destination_ = destination;
    emit fileStarted(begun_.Count(), int(plan_.sources.size()), source, destination);
    try {
        if (!runner_->Start(makeJob_(source, destination, plan_.formatName), [this] { return cancelRequested_.load(); }))
            throw std::logic_error("a conversion of the batch is still running");
        return true;
    } catch (...) {
        FileFailed(source, destination, ErrorText(std::current_exception()));
        return false;
    }
}

void ConversionBatch::FileDone(const ConversionOutcome& outcome) {
    if (outcome.status == ConversionOutcome::Cancelled && deleteNewFiles_) DeleteCreatedFiles();
    if (outcome.status == ConversionOutcome::Failed) FileFailed(source_, destination_, outcome.reason);
    if (cancelRequested_) return End(false);
    ConvertNext();
}

void ConversionBatch::FileFailed(const QString& source, const QString& destination, const QString& reason) {
    failures_ << source + QStringLiteral(": ") + reason;
    // A failed conversion leaves what was there before: a cancel's deletion
    // must not take it. A destination an earlier file of the batch wrote
    // stays the batch's.
    if (firstTimeInBatch_) created_.Delete(created_.IndexOf(destination));
}

void ConversionBatch::DeleteCreatedFiles() {
    // A file that cannot be deleted is left; the others still go.
    for (const QString& file : created_) QFile::remove(file);
}

void ConversionBatch::End(bool completed) {
    running_ = false;
    emit finished(completed);
}
