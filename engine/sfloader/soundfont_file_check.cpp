/*
 * Classifies a file by opening it and reading its first 12 bytes to tell a RIFF sfbk file from
 * anything else. It then maps the file read-only and runs ParseSoundFontLayout over the mapping.
 */
#include "sfloader/soundfont_file_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/audio_engine.h"
#include "sfloader/soundfont_layout.h"

namespace engine {

SoundFontFileCheck CheckSoundFontFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SoundFontFileCheck::Unreadable;
    struct stat st {};
    // A directory or device counts as unreadable, not as another format.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return SoundFontFileCheck::Unreadable;
    }
    const size_t size = size_t(st.st_size);
    char head[12] = {};
    // A file shorter than the RIFF header is OtherFormat, which also keeps the mapping below from
    // having zero length.
    if (size < sizeof head || pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0) {
        close(fd);
        return SoundFontFileCheck::OtherFormat;
    }
    // Mapped, only the pages of the chunk headers and the preset tables are read.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    if (mapped == MAP_FAILED) return SoundFontFileCheck::Unreadable;
    SoundFontLayout layout;
    const int parsed = ParseSoundFontLayout({static_cast<const uint8_t*>(mapped), size}, layout);
    // The layout holds only offsets and sizes, so unmapping before returning leaves nothing
    // pointing into the mapping.
    munmap(mapped, size);
    return parsed == BASS_OK ? SoundFontFileCheck::Sound : SoundFontFileCheck::Damaged;
}

}  // namespace engine
