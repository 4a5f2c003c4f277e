// Converts a batch of files side by side: as many jobs at once as asked,
// each on a thread of its own with its own synthesizer, the longest
// songs first so that the batch does not end waiting on one long song
// started late. A song renders on one thread while there are as many songs
// in work as cores; the last ones share out the cores the others left
// (segments, see BASS_MIDI_StreamSetThreads).
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "convert/job/conversion_job.h"

class BatchScheduler : public QObject {
    Q_OBJECT
public:
    struct Item {
        ConversionJob job;
        double seconds = 0;  // the song's length, for the order and the overall share; 0 when unknown
    };
    // What runs one job; RunConversion unless a test says otherwise.
    using Runner = std::function<ConversionOutcome(const ConversionJob&, ConversionObserver&)>;

    // `jobsAtOnce`: jobs converted side by side; `cores`: the threads the machine runs at once.
    BatchScheduler(QList<Item> items, int jobsAtOnce, int cores, Runner runner = RunConversion,
                   QObject* parent = nullptr);
    // Cancels what is in work and waits for it.
    ~BatchScheduler() override;

    void Start();
    // From any thread: no job starts any more and those in work stop.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }

    // The share of the whole batch done, 0 to 1, weighed by song length.
    double DoneShare() const;
    // The items in work, by their index in the list given.
    QList<int> InWork() const;
    const Item& ItemAt(int index) const { return items_[index]; }
    int Count() const { return int(items_.size()); }

    // The threads a song started now renders on, with `notStarted` songs
    // (this one among them) not yet started and `inWork` being converted:
    // 1 while the songs that can run side by side fill the cores, else the
    // cores shared among them (0, the engine's own choice, for a song alone).
    static uint32_t RenderThreads(int jobsAtOnce, int cores, int notStarted, int inWork);

signals:
    // Emitted on the worker threads; connect with queued connections.
    void jobStarted(int index);
    void jobFinished(int index, int status, const QString& reason);  // status: ConversionOutcome::Status
    void finished();

private:
    class Observer;
    void Work();
    // With mutex_ held: the next item to start, or -1.
    int Claim();

    const std::vector<Item> items_;
    std::vector<int> order_;  // indexes of items_, longest song first
    const int jobsAtOnce_;
    const int cores_;
    const Runner runner_;
    double totalSeconds_ = 0;

    mutable std::mutex mutex_;
    size_t next_ = 0;  // in order_
    std::vector<int> inWork_;
    std::unique_ptr<std::atomic<int>[]> percent_;  // of each item: -1 not started, 0..100
    int workersLeft_ = 0;
    std::atomic<bool> cancelled_{false};
    std::vector<std::thread> workers_;
};
