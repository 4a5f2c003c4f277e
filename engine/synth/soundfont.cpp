#include "synth/soundfont.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "engine/audio_engine.h"
#include "sfloader/soundfont_file_check.h"
#include "synth/fluid_settings.h"

namespace engine {

int SoundFont::Open(const std::string& path, std::shared_ptr<SoundFont>& font) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return BASS_ERROR_FILEOPEN;
    if (!fluid_is_soundfont(path.c_str())) return BASS_ERROR_FILEFORM;
    // Damaged files are rejected now rather than silently at the first note.
    // SF2/SF3 files by their layout: the program checks its font at every
    // start, and FluidSynth would take tens of milliseconds to build the
    // presets of a large one. Other formats FluidSynth reads are loaded once.
    switch (CheckSoundFontFile(path)) {
    case SoundFontFileCheck::Sound: break;
    case SoundFontFileCheck::Damaged: return BASS_ERROR_FILEFORM;
    case SoundFontFileCheck::Unreadable: return BASS_ERROR_FILEOPEN;
    case SoundFontFileCheck::OtherFormat: {
        std::unique_ptr<fluid_synth_t, FluidSynthDeleter> probe(NewSynth(44100));
        if (!probe) return BASS_ERROR_MEM;
        if (fluid_synth_sfload(probe.get(), path.c_str(), 0) == FLUID_FAILED) return BASS_ERROR_FILEFORM;
        break;
    }
    }

    auto f = std::make_shared<SoundFont>();
    f->fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (f->fd_ < 0 || fstat(f->fd_, &st) != 0) return BASS_ERROR_FILEOPEN;
    f->path_ = "/proc/self/fd/" + std::to_string(f->fd_);
    f->device_ = st.st_dev;
    f->inode_ = st.st_ino;
    f->size_ = st.st_size;
    f->modified_ = st.st_mtim;
    // Through the same path as the streams, whose samples it shares by that name.
    f->warm_ = std::make_unique<WarmFont>(f->path_);
    font = std::move(f);
    return BASS_OK;
}

SoundFont::~SoundFont() {
    warm_.reset();  // it may be reading through the file
    if (fd_ >= 0) close(fd_);
}

bool SoundFont::SameFile(const struct stat& st) const {
    return device_ == st.st_dev && inode_ == st.st_ino && size_ == st.st_size &&
           modified_.tv_sec == st.st_mtim.tv_sec && modified_.tv_nsec == st.st_mtim.tv_nsec;
}

}  // namespace engine
