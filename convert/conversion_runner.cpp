/*
 * Runs one conversion on a worker thread and turns its reports into this runner's signals on the
 * runner's own thread. A QueuedObserver on the worker posts each changed percentage as a queued
 * call that emits Progress. Its cancel check combines the caller's predicate with stopping_, which
 * the destructor sets. When RunConversion returns, the worker posts one last call that joins the
 * thread, clears running_ and emits Finished, so Start accepts a new job only after that call has
 * run.
 */
#include "convert/conversion_runner.h"

namespace {

// Hands the job's reports over to the runner's thread.
class QueuedObserver : public ConversionObserver {
public:
    QueuedObserver(ConversionRunner& runner, std::function<bool()> cancelRequested, const std::atomic<bool>& stopping)
        : runner_(runner), cancelRequested_(std::move(cancelRequested)), stopping_(stopping) {}

    void Progress(int percent) override {
        // Repeated percentages are dropped, so the queue gets one call per change rather than one
        // per block.
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        QMetaObject::invokeMethod(
            &runner_, [runner = &runner_, percent] { emit runner->Progress(percent); }, Qt::QueuedConnection);
    }
    bool CancelRequested() override { return stopping_ || (cancelRequested_ && cancelRequested_()); }

private:
    ConversionRunner& runner_;
    std::function<bool()> cancelRequested_;
    const std::atomic<bool>& stopping_;
    int lastPercent_ = -1;
};

}  // namespace

ConversionRunner::ConversionRunner(QObject* parent) : QObject(parent) {}

ConversionRunner::~ConversionRunner() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

bool ConversionRunner::Start(ConversionJob job, std::function<bool()> cancelRequested) {
    if (running_) return false;
    running_ = true;
    stopping_ = false;
    thread_ = std::thread([this, job = std::move(job), cancelRequested = std::move(cancelRequested)]() mutable {
        QueuedObserver observer(*this, std::move(cancelRequested), stopping_);
        const ConversionOutcome outcome = RunConversion(job, observer);
        // Queued after the last progress report, so that the bar is full first.
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                // The worker posted this call as its last act, so the join waits at most for its
                // lambda to return, and thread_ is free again before the next Start assigns to it.
                thread_.join();
                running_ = false;
                emit Finished(outcome);
            },
            Qt::QueuedConnection);
    });
    return true;
}
