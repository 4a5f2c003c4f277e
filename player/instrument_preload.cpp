/*
 * Reads a selected file's instruments ahead of play on one worker thread, started by the first
 * Request. Request overwrites the single pending file under the mutex and wakes the worker. The
 * worker takes that file, unlocks while the engine reads it, and loops. The destructor sets
 * stopping_ and joins the worker.
 */
#include "player/instrument_preload.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

#include "engine/audio_engine.h"

InstrumentPreload::~InstrumentPreload() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void InstrumentPreload::Request(const QByteArray& file) {
    {
        std::lock_guard lock(mutex_);
        pending_ = file;
        // Started once; later requests only replace pending_.
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void InstrumentPreload::Run() {
    // Niceness 10 on this thread's own id lowers only the worker, not the window.
    setpriority(PRIO_PROCESS, gettid(), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !pending_.isEmpty(); });
        // Stopping wins over a pending file, so a file not yet begun is dropped at destruction.
        if (stopping_) return;
        // Emptying pending_ means a Request made during the read is the next one taken; requests
        // in between are overwritten.
        const QByteArray file = std::exchange(pending_, QByteArray());
        lock.unlock();
        // A file the engine cannot read is simply not preloaded; Play tells.
        if (const uint32_t stream = BASS_MIDI_StreamCreateFile(false, file.constData(), 0, 0, BASS_STREAM_DECODE, 0)) {
            BASS_MIDI_StreamLoadSamples(stream);
            BASS_StreamFree(stream);
        }
        lock.lock();
    }
}
