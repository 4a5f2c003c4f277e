// A soundfont known to the engine: its file and its volume. Each stream's
// synthesizer loads the file itself; FluidSynth's sample cache shares the
// sample data between them, and the font's WarmFont keeps it ready for
// played streams.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "synth/warm_font.h"

namespace engine {

class SoundFont {
public:
    // Checks that the file is a soundfont whose structure holds together.
    // Returns 0 or an error code.
    static int Open(const std::string& path, std::shared_ptr<SoundFont>& font);
    SoundFont() = default;
    ~SoundFont();
    SoundFont(const SoundFont&) = delete;
    SoundFont& operator=(const SoundFont&) = delete;

    // The path to read the font through: the file as it was opened, also
    // after it has been deleted or replaced (FluidSynth reads a preset's
    // samples only when the preset is first used, maybe late in a song).
    const std::string& Path() const { return path_; }
    uint32_t Handle() const { return handle_; }
    void SetHandle(uint32_t handle) { handle_ = handle; }
    // The same file, under any name. Size and modification time guard
    // against a deleted font's inode being reused by a new file.
    bool SameFile(const struct stat& st) const;

    float Volume() const { return volume_.load(std::memory_order_relaxed); }
    void SetVolume(float v) { volume_.store(v, std::memory_order_relaxed); }

    WarmFont& Warm() { return *warm_; }

private:
    int fd_ = -1;  // the opened file, which Path names
    std::string path_;
    uint32_t handle_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    struct timespec modified_ {};
    std::atomic<float> volume_{1.0f};
    std::unique_ptr<WarmFont> warm_;
};

}  // namespace engine
