// A batch of conversions as the window runs it: the sources in the order
// given, each named by the one naming rule, a question before an existing
// file is replaced, one conversion at a time on a thread of its own, Cancel
// (with the files it wrote, when asked) and the files that failed. It knows
// no window: whoever runs it answers the question and shows the signals.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/text/sorted_string_list.h"
#include "convert/job/conversion_job.h"

class ConversionRunner;

enum class OverwriteAnswer { Overwrite, OverwriteAll, Skip, SkipAll };

class ConversionBatch : public QObject {
    Q_OBJECT
public:
    struct Plan {
        QStringList sources;        // converted in this order
        QString folder;             // where the outputs go; empty: each beside its source
        QString formatName;         // "Wav", "Mp3", ...: the outputs' format and extension
        bool overwriteAll = false;  // existing outputs are replaced without a question
    };
    // The job converting `source` into `destination`; whatever it raises
    // fails that file with the error's words, and the batch goes on.
    using JobMaker =
        std::function<ConversionJob(const QString& source, const QString& destination, const QString& formatName)>;
    // Takes the answer to one question; a second call is ignored.
    using Answer = std::function<void(OverwriteAnswer)>;
    // Asked before an existing `destination` is replaced. The batch waits
    // for `answer`, given at once or later from the event loop.
    using OverwriteQuestion = std::function<void(const QString& destination, Answer answer)>;

    ConversionBatch(JobMaker makeJob, OverwriteQuestion askOverwrite, QObject* parent = nullptr);
    // A conversion still running is stopped and waited for (one block).
    ~ConversionBatch() override;

    // False, and nothing started, while a batch runs. Forgets the last
    // batch's cancel, files and failures.
    bool Start(Plan plan);
    // Stops the batch: no further file starts, and the running conversion
    // ends after its current block. When that conversion is stopped by it
    // and `deleteNewFiles` is set, every file the batch has begun to write
    // is deleted, overwritten ones included; a cancel between two files
    // deletes nothing. The batch ends when the conversion has wound down, or
    // when the question awaiting an answer has been answered.
    void Cancel(bool deleteNewFiles);

    bool Running() const { return running_; }
    // A conversion of the batch runs on its thread.
    bool Converting() const;
    // Cancel was asked since the last Start.
    bool CancelRequested() const { return cancelRequested_.load(); }
    // The destinations the batch has begun to write, in path order; a file
    // whose conversion failed is not among them unless an earlier file of
    // the batch wrote it.
    const QStringList& CreatedFiles() const { return created_.Strings(); }
    // "source: reason" for each file that could not be converted, in order.
    const QStringList& Failures() const { return failures_; }

signals:
    // `number` counts the destinations begun, each once, failed ones too;
    // `count` is the number of sources.
    void fileStarted(int number, int count, const QString& source, const QString& destination);
    void progress(int percent);
    // The batch has ended: `completed` after its last file (Failures() says
    // which failed), not after a cancel.
    void finished(bool completed);

private:
    // Starts the next file that is not skipped, or ends the batch.
    void ConvertNext();
    // The answer to the last question; `question` tells a stale one apart.
    void Answered(uint64_t question, OverwriteAnswer answer);
    // Applies an answer: false for a skip.
    bool Accept(OverwriteAnswer answer);
    // False when the file failed before its conversion started.
    bool StartFile(const QString& source, const QString& destination);
    void FileDone(const ConversionOutcome& outcome);
    void FileFailed(const QString& source, const QString& destination, const QString& reason);
    void DeleteCreatedFiles();
    void End(bool completed);

    JobMaker makeJob_;
    OverwriteQuestion askOverwrite_;
    std::unique_ptr<ConversionRunner> runner_;

    Plan plan_;
    bool running_ = false;
    int next_ = 0;  // in plan_.sources
    bool overwriteAll_ = false;
    bool skipAll_ = false;
    std::atomic<bool> cancelRequested_{false};  // read on the conversion's thread
    bool deleteNewFiles_ = false;
    SortedStringList created_ = SortedStringList::Paths();
    SortedStringList begun_ = SortedStringList::Paths();
    QStringList failures_;

    // The file being converted, and whether this batch had not begun it before.
    QString source_, destination_;
    bool firstTimeInBatch_ = false;

    // The question awaiting its answer: its number, its file, and an answer
    // given while the question is still being asked.
    uint64_t question_ = 0;
    bool awaitingAnswer_ = false;
    bool asking_ = false;
    std::optional<OverwriteAnswer> answeredWhileAsking_;
};
