#include "synth/warm_font.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace engine {

namespace {

// The pinning synthesizer never renders: any rate does.
constexpr uint32_t kKeeperRate = 44100;

}  // namespace

WarmFont::WarmFont(std::string path) : path_(std::move(path)) {}

WarmFont::~WarmFont() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void WarmFont::StartWorker() {
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
}

void WarmFont::MakeSpare(uint32_t rate) {
    LoadedSynth stale;  // destroyed outside the lock
    {
        std::lock_guard lock(mutex_);
        if (spareRate_ == rate) return;
        spareRate_ = rate;
        stale = std::move(spare_);
        spare_ = {};
        keeperWanted_ = keeperWanted_ || !worker_.joinable();
        StartWorker();
    }
    changed_.notify_all();
}

LoadedSynth WarmFont::TakeSpare(uint32_t rate) {
    LoadedSynth taken;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rate != spareRate_ || spare_.synth || (makingKeeper_ && !makingSpare_); });
        taken = std::move(spare_);
        spare_ = {};
    }
    changed_.notify_all();  // the worker makes the next one
    return taken;
}

void WarmFont::KeepPresets(const std::vector<PresetChoice>& choices) {
    std::lock_guard lock(keeperMutex_);
    MakeKeeper();
    PinPresets(keeper_.synth.get(), keeper_.fontId, choices);
}

void WarmFont::Settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return stopping_ || (!keeperWanted_ && !makingKeeper_ && (spareRate_ == 0 || spare_.synth));
    });
}

void WarmFont::Run() {
    // Work ahead of need: the program's window and the output device go first
    // (the first synthesizer is made while the program starts).
    setpriority(PRIO_PROCESS, gettid(), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || (spareRate_ != 0 && !spare_.synth) || keeperWanted_; });
        if (stopping_) return;
        // The spare first: a stream may be waiting for it.
        if (spareRate_ != 0 && !spare_.synth) {
            const uint32_t rate = spareRate_;
            makingSpare_ = true;
            lock.unlock();
            LoadedSynth made = LoadSynth(path_, rate);
            lock.lock();
            makingSpare_ = false;
            if (!made.synth) {
                spareRate_ = 0;  // the font cannot be loaded (deleted, say): streams load it themselves
            } else if (rate == spareRate_) {
                spare_ = std::move(made);
            }
            changed_.notify_all();
            if (made.synth) {  // made for a rate no longer wanted
                lock.unlock();
                made = {};
                lock.lock();
            }
            continue;
        }
        keeperWanted_ = false;
        makingKeeper_ = true;
        lock.unlock();
        {
            std::lock_guard keeperLock(keeperMutex_);
            MakeKeeper();
        }
        lock.lock();
        makingKeeper_ = false;
        changed_.notify_all();
    }
}

LoadedSynth LoadSynth(const std::string& path, uint32_t rate) {
    LoadedSynth loaded;
    loaded.synth.reset(NewSynth(rate));
    if (!loaded.synth) return {};
    loaded.fontId = fluid_synth_sfload(loaded.synth.get(), path.c_str(), 1);
    if (loaded.fontId == FLUID_FAILED) return {};
    return loaded;
}

void WarmFont::MakeKeeper() {
    if (keeperTried_) return;
    keeperTried_ = true;
    keeper_ = LoadSynth(path_, kKeeperRate);
    // Every synthesizer starts with these, and selects them again at each reset.
    PinChannelPresets(keeper_.synth.get(), keeper_.fontId);
}

}  // namespace engine
