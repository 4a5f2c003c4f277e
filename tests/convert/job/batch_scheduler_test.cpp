// The batch scheduler with a runner of the test's: how many jobs run at
// once, in which order, with how many render threads, and a cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "convert/job/batch_scheduler.h"

namespace {

using namespace std::chrono_literals;

QList<BatchScheduler::Item> Items(const std::vector<double>& seconds) {
    QList<BatchScheduler::Item> items;
    for (size_t i = 0; i < seconds.size(); ++i) {
        BatchScheduler::Item item;
        item.job.source = QStringLiteral("song%1.mid").arg(i);
        item.seconds = seconds[i];
        items.append(item);
    }
    return items;
}

// Starts the scheduler and waits for its end; the finished signal comes
// from a worker thread, taken here directly.
void RunToEnd(BatchScheduler& scheduler) {
    std::promise<void> ended;
    QObject::connect(&scheduler, &BatchScheduler::finished, [&] { ended.set_value(); });
    scheduler.Start();
    ASSERT_EQ(ended.get_future().wait_for(120s), std::future_status::ready);
}

}  // namespace

TEST(BatchSchedulerTest, RunsEveryJobWithAsManyAtOnceAsItHasSlots) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, most = 0, started = 0;
    std::vector<QString> ran;
    BatchScheduler::Runner runner = [&](const ConversionJob& job, ConversionObserver&) {
        std::unique_lock lock(mutex);
        ++running;
        most = std::max(most, running);
        ran.push_back(job.source);
        // The first two wait for each other: they must be in work together.
        if (++started <= 2) {
            changed.notify_all();
            changed.wait_for(lock, 60s, [&] { return started >= 2; });
        }
        --running;
        return ConversionOutcome{};
    };
    BatchScheduler scheduler(Items({1, 2, 3, 4, 5, 6}), 2, 2, runner);
    std::atomic<int> converted{0};
    QObject::connect(&scheduler, &BatchScheduler::jobFinished, [&](int, int status, const QString&) {
        if (status == ConversionOutcome::Converted) ++converted;
    });
    RunToEnd(scheduler);
    EXPECT_EQ(most, 2);
    EXPECT_EQ(ran.size(), 6u);
    EXPECT_EQ(converted.load(), 6);
    EXPECT_DOUBLE_EQ(scheduler.DoneShare(), 1.0);
    EXPECT_TRUE(scheduler.InWork().isEmpty());
}

TEST(BatchSchedulerTest, StartsTheLongestSongsFirst) {
    std::vector<QString> ran;
    BatchScheduler::Runner runner = [&](const ConversionJob& job, ConversionObserver&) {
        ran.push_back(job.source);
        return ConversionOutcome{};
    };
    // Unknown lengths (0) last, in the order given.
    BatchScheduler scheduler(Items({10, 0, 30, 20, 0}), 1, 2, runner);
    RunToEnd(scheduler);
    EXPECT_EQ(ran, (std::vector<QString>{"song2.mid", "song3.mid", "song0.mid", "song1.mid", "song4.mid"}));
}

TEST(BatchSchedulerTest, SharesTheCoresOnlyAmongTheLastSongs) {
    struct Case {
        int jobsAtOnce, cores, notStarted, inWork;
        uint32_t threads;
    };
    const Case cases[] = {
        {2, 2, 5, 0, 1},  // a full batch: a song per core
        {2, 2, 1, 1, 1},  // the last song beside another
        {2, 2, 1, 0, 0},  // the last song alone: every core, as the engine chooses
        {1, 2, 6, 0, 0},  // one at a time: each on every core
        {8, 8, 2, 1, 2},  // three songs left on eight cores
        {8, 8, 1, 7, 1},
        {4, 8, 9, 0, 2},  // fewer jobs at once than cores
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchScheduler::RenderThreads(c.jobsAtOnce, c.cores, c.notStarted, c.inWork), c.threads)
            << c.jobsAtOnce << " at once, " << c.cores << " cores, " << c.notStarted << " not started, " << c.inWork
            << " in work";
}

TEST(BatchSchedulerTest, GivesEachJobItsRenderThreads) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> threads;
    size_t together = 0;
    // Every job waits until `together` have started, so that none ends
    // before the last one is given its threads.
    BatchScheduler::Runner runner = [&](const ConversionJob& job, ConversionObserver&) {
        std::unique_lock lock(mutex);
        threads.push_back(job.renderThreads);
        changed.notify_all();
        changed.wait_for(lock, 60s, [&] { return threads.size() >= together; });
        return ConversionOutcome{};
    };
    together = 4;
    {
        BatchScheduler full(Items({1, 2, 3, 4}), 4, 2, runner);
        RunToEnd(full);
        EXPECT_EQ(threads, (std::vector<uint32_t>{1, 1, 1, 1}));
    }
    threads.clear();
    together = 1;
    BatchScheduler alone(Items({1}), 4, 2, runner);
    RunToEnd(alone);
    EXPECT_EQ(threads, (std::vector<uint32_t>{0}));
}

TEST(BatchSchedulerTest, ACancelStopsTheJobsInWorkAndStartsNoMore) {
    int runs = 0;
    BatchScheduler* self = nullptr;
    BatchScheduler::Runner runner = [&](const ConversionJob&, ConversionObserver& observer) {
        ++runs;
        self->Cancel();
        return observer.CancelRequested() ? ConversionOutcome{ConversionOutcome::Cancelled, {}} : ConversionOutcome{};
    };
    BatchScheduler scheduler(Items({3, 2, 1}), 1, 2, runner);
    self = &scheduler;
    std::vector<int> statuses;
    QObject::connect(&scheduler, &BatchScheduler::jobFinished,
                     [&](int, int status, const QString&) { statuses.push_back(status); });
    RunToEnd(scheduler);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(statuses, (std::vector<int>{ConversionOutcome::Cancelled}));
    EXPECT_TRUE(scheduler.Cancelled());
}

TEST(BatchSchedulerTest, AnEmptyBatchFinishesAtOnce) {
    BatchScheduler scheduler({}, 2, 2, [](const ConversionJob&, ConversionObserver&) { return ConversionOutcome{}; });
    RunToEnd(scheduler);
    EXPECT_DOUBLE_EQ(scheduler.DoneShare(), 1.0);
}
