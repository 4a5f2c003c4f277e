// A soundfont kept ready for played streams, so that a preview sounds at
// once. FluidSynth takes long to parse a large font and to read the samples
// of the presets a song selects, and its process-wide sample cache frees a
// sample's data with the last synthesizer that used it: without help, every
// preview would parse the font anew and read its instruments from the file
// again, and every seek would reread the instruments it reselects. On a
// thread of its own, a WarmFont
//  - makes a synthesizer with the font loaded ahead of the next played
//    stream; it is handed out unused, so it sounds as a new one would;
//  - keeps the sample data of every preset a played song selects loaded
//    while the font is open, by pinning those presets in a synthesizer that
//    never renders. Streams share that data through the cache: it is
//    loaded once, never copied.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "synth/fluid_settings.h"
#include "synth/preset_pinning.h"

namespace engine {

struct LoadedSynth {
    std::unique_ptr<fluid_synth_t, FluidSynthDeleter> synth;
    int fontId = -1;
};

// A synthesizer at `rate` Hz with the font at `path` loaded; empty when
// either fails.
LoadedSynth LoadSynth(const std::string& path, uint32_t rate);

class WarmFont {
public:
    explicit WarmFont(std::string path);
    ~WarmFont();  // waits for the work in progress
    WarmFont(const WarmFont&) = delete;
    WarmFont& operator=(const WarmFont&) = delete;

    // Starts making a synthesizer at `rate` for the next played stream,
    // unless one is ready or being made; the first call also starts making
    // the synthesizer that keeps samples.
    void MakeSpare(uint32_t rate);
    // The synthesizer made for `rate`, waited for unless other work holds
    // up its making; empty when none was asked for at that rate or it cannot
    // be made. The next one is made at once.
    LoadedSynth TakeSpare(uint32_t rate);
    // Loads the samples of the presets these choices select, on the calling
    // thread, and keeps them loaded from now on.
    void KeepPresets(const std::vector<PresetChoice>& choices);
    // Waits until the work asked for so far is done.
    void Settle();

private:
    void Run();
    void StartWorker();  // with mutex_ held
    void MakeKeeper();  // with keeperMutex_ held

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t spareRate_ = 0;  // 0 while no played stream asked for one
    LoadedSynth spare_;
    bool makingSpare_ = false;
    bool keeperWanted_ = false;
    bool makingKeeper_ = false;
    bool stopping_ = false;
    std::thread worker_;

    std::mutex keeperMutex_;
    LoadedSynth keeper_;  // the synthesizer that holds the pinned presets; never renders
    bool keeperTried_ = false;
};

}  // namespace engine
