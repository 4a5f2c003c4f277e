// What a batch run prints. On a terminal (standard error), one line kept up
// to date: the share done, files done of all, the files in work and the time
// left. Standard output gets one plain line per converted file when it is not
// a terminal, or when standard error is not one either. Errors go to
// standard error as "FILE: reason"; a summary ends the run.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdio>

class BatchScheduler;

class ProgressReport : public QObject {
    Q_OBJECT
public:
    struct Style {
        bool liveLine = false;    // the live line on standard error
        bool fileLines = false;   // a line per converted file on standard output
        bool summary = true;
    };
    // The style for these streams: quiet prints errors only.
    static Style StyleFor(bool quiet, bool outIsTerminal, bool errIsTerminal);

    ProgressReport(Style style, std::FILE* out, std::FILE* err, QObject* parent = nullptr);

    // Files counted before the batch starts, and never converted.
    void Refuse(const QString& source, const QString& reason);
    void Skip(const QString& source);
    // Follows the scheduler until it has finished.
    void Follow(BatchScheduler& scheduler);
    void PrintSummary();

    // Files failed or refused: any makes the run's exit status 1.
    int NotConverted() const { return failed_ + refused_; }

private:
    void JobFinished(int index, int status, const QString& reason);
    void DrawLiveLine();
    void ClearLiveLine();
    void PrintError(const QString& source, const QString& reason);

    const Style style_;
    std::FILE* out_;
    std::FILE* err_;
    BatchScheduler* scheduler_ = nullptr;
    QTimer refresh_;
    QElapsedTimer clock_;
    bool lineShown_ = false;
    int converted_ = 0;
    int failed_ = 0;
    int refused_ = 0;
    int skipped_ = 0;
    int cancelled_ = 0;
};
