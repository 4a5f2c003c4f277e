/*
 * Runs the batch items on a fixed set of worker threads. Each worker loops: it claims the next
 * item in longest-first order under mutex_, runs it through runner_, marks it done, and repeats
 * until no item is left or the batch is cancelled. mutex_ guards next_, inWork_ and workersLeft_.
 * Each item's percentage is an atomic that its Observer writes and DoneShare reads without the
 * lock. The last worker to run out emits finished.
 */
#include "convert/job/batch_scheduler.h"

#include <algorithm>
#include <numeric>

class BatchScheduler::Observer : public ConversionObserver {
public:
    Observer(std::atomic<int>& percent, const std::atomic<bool>& cancelled)
        : percent_(percent), cancelled_(cancelled) {}
    void Progress(int percent) override { percent_.store(percent); }
    bool CancelRequested() override { return cancelled_.load(); }

private:
    std::atomic<int>& percent_;
    const std::atomic<bool>& cancelled_;
};

BatchScheduler::BatchScheduler(QList<Item> items, int jobsAtOnce, int cores, Runner runner, QObject* parent)
    : QObject(parent),
      items_(items.begin(), items.end()),
      order_(items_.size()),
      jobsAtOnce_(std::max(1, jobsAtOnce)),
      cores_(std::max(1, cores)),
      runner_(std::move(runner)),
      percent_(new std::atomic<int>[items_.size()]) {
    std::iota(order_.begin(), order_.end(), 0);
    // stable_sort keeps equal lengths, unknown ones (0) among them, in list order: lengths 30,
    // 200, 30 give the order 1, 0, 2.
    std::stable_sort(order_.begin(), order_.end(),
                     [this](int a, int b) { return items_[size_t(a)].seconds > items_[size_t(b)].seconds; });
    for (size_t i = 0; i < items_.size(); ++i) {
        percent_[i].store(-1);
        totalSeconds_ += items_[i].seconds;
    }
}

BatchScheduler::~BatchScheduler() {
    Cancel();
    for (std::thread& worker : workers_) worker.join();
}

void BatchScheduler::Start() {
    // There are never more workers than items: 4 jobs at once over 2 items start 2 workers.
    const int workers = std::min<int>(jobsAtOnce_, int(items_.size()));
    {
        std::lock_guard lock(mutex_);
        workersLeft_ = workers;
    }
    // An empty batch finishes at once, on the caller's thread.
    if (workers == 0) {
        emit finished();
        return;
    }
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

void BatchScheduler::Cancel() { cancelled_.store(true); }

uint32_t BatchScheduler::RenderThreads(int jobsAtOnce, int cores, int notStarted, int inWork) {
    // With 4 cores and 4 jobs at once: 3 songs not started and 2 in work give min(4, 5) = 4, which
    // fills the cores, so 1 thread; 1 not started and 1 in work give 2 side by side, so 4 / 2 = 2
    // threads.
    const int sideBySide = std::min(jobsAtOnce, notStarted + inWork);
    if (sideBySide >= cores) return 1;
    if (sideBySide <= 1) return 0;
    return uint32_t(cores / sideBySide);
}

int BatchScheduler::Claim() {
    if (cancelled_.load() || next_ >= order_.size()) return -1;
    return order_[next_++];
}

void BatchScheduler::Work() {
    for (;;) {
        int index;
        ConversionJob job;
        {
            std::lock_guard lock(mutex_);
            index = Claim();
            if (index >= 0) {
                job = items_[size_t(index)].job;
                // +1 because Claim has already moved next_ past this item, which RenderThreads
                // counts among those not started.
                const int notStarted = int(order_.size() - next_) + 1;
                job.renderThreads = RenderThreads(jobsAtOnce_, cores_, notStarted, int(inWork_.size()));
                inWork_.push_back(index);
                percent_[size_t(index)].store(0);
            }
        }
        if (index < 0) break;
        emit jobStarted(index);
        Observer observer(percent_[size_t(index)], cancelled_);
        const ConversionOutcome outcome = runner_(job, observer);
        {
            std::lock_guard lock(mutex_);
            // This worker pushed the index, so find returns a valid position here.
            inWork_.erase(std::find(inWork_.begin(), inWork_.end(), index));
            // A cancelled or failed job also counts as 100 in DoneShare.
            percent_[size_t(index)].store(100);
        }
        emit jobFinished(index, int(outcome.status), outcome.reason);
    }
    bool last;
    {
        std::lock_guard lock(mutex_);
        last = --workersLeft_ == 0;
    }
    if (last) emit finished();
}

double BatchScheduler::DoneShare() const {
    if (items_.empty()) return 1.0;
    double done = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        // -1 (not started) counts as 0.
        const double share = std::max(0, percent_[i].load()) / 100.0;
        // Songs of unknown length count as one average song each.
        const double weight = totalSeconds_ > 0 ? items_[i].seconds / totalSeconds_ : 1.0 / double(items_.size());
        done += share * weight;
    }
    return std::clamp(done, 0.0, 1.0);
}

QList<int> BatchScheduler::InWork() const {
    std::lock_guard lock(mutex_);
    return QList<int>(inWork_.begin(), inWork_.end());
}
