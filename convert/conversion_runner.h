// Runs one conversion job on a thread of its own and reports back on the
// window's thread: the progress as it comes, the outcome at the end. The
// window stays responsive meanwhile without serving its messages from inside
// the conversion.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

#include "convert/job/conversion_job.h"

class ConversionRunner : public QObject {
    Q_OBJECT
public:
    explicit ConversionRunner(QObject* parent = nullptr);
    // A job still running is cancelled and waited for (one block).
    ~ConversionRunner() override;

    // Starts `job`; `cancelRequested` is asked on the job's thread after
    // every block. False, and nothing started, while another job runs.
    bool Start(ConversionJob job, std::function<bool()> cancelRequested);
    bool Running() const { return running_; }

signals:
    void Progress(int percent);
    // The job's thread has ended: a new job may start from here.
    void Finished(const ConversionOutcome& outcome);

private:
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    bool running_ = false;
};
